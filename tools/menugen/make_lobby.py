#!/usr/bin/env python3
"""Writes the online screens: the Lobby scene, its row templates and the in-match chat entry
(content/scenes/Lobby.json, content/templates/ui/).

Built from the same helpers as the menu (make_menu.py): every element names a style of the shared theme.
The layout is made for a 1280x720 landscape canvas; elements that must move on a phone held upright carry
their portrait placement (UIOrientationLayout).

Run from the repository root: tools/menugen/make_lobby.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from make_menu import (Node, R, Ref, button, dump, fill, hrow, image, label, modal, template, themed,  # noqa: E402
                       vlist, write)

MENU_SCENE = "Menu"
LOBBY_SCENE = "Lobby"
DROPDOWN_COLOURS = {"listColor": "#1A2442", "itemColor": "#222D4E", "selectedItemColor": "#2F6BFF",
                    "itemTextColor": "#FFFFFF", "itemHeight": 34, "itemFontSize": 16}
RULE_FILTERS = [("ALL", ""), ("DEATHMATCH", "DeathMatch"), ("TEAMS", "TeamDeathMatch"), ("FREE FOR ALL", "FreeForAll"),
                ("BATTLE ROYALE", "BattleRoyale")]
REGIONS = [("Europe", "eu"), ("USA, East", "us"), ("USA, West", "usw"), ("Asia", "asia"), ("Japan", "jp"),
           ("South America", "sa"), ("Australia", "au")]
PRESETS = [
    {"title": "Quick deathmatch", "description": "Arena, first to 20 kills", "onlineScene": {"sceneName": "Arena01"},
     "gameplayRule": "DeathMatch", "customFilters": [], "maxConnections": 0},
    {"title": "Team battle", "description": "Twin Bases, two teams of four",
     "onlineScene": {"sceneName": "Team01"}, "gameplayRule": "TeamDeathMatch", "customFilters": [],
     "maxConnections": 8},
    {"title": "Battle royale", "description": "Battle Island, last one standing",
     "onlineScene": {"sceneName": "BRMap01"}, "gameplayRule": "BattleRoyale", "customFilters": [],
     "maxConnections": 20},
]
EMOTICONS = [("Smile", "\u263A", "#FFC233"), ("Heart", "\u2665", "#FF5A5F"), ("Star", "\u2605", "#4FD1FF"),
             ("Skull", "\u2620", "#FFFFFF")]


def action(name, rect, style, text, act, text_style="text.button", target=None, **extra):
    fields = {"action": act}
    if target is not None:
        fields["target"] = Ref(target)
    fields.update(extra)
    return button(name, rect, style, text, text_style, extra=[("UILobbyButton", fields)])


def screen_type(screen):
    """The screen component of a screen node (the first component whose type starts with UI)."""
    return next(c[0] for c in screen.comps if c[0].startswith("UI") and c[0] not in ("UIThemed", "UIOrientationLayout"))


def close_button(name, rect, screen, text="CANCEL", style="button.ghost", text_style="text.button"):
    return button(name, rect, style, text, text_style, extra=[("UIShowButton", {"target": Ref(screen, screen_type(screen)),
                                                                               "action": "Hide"})])


def field(name, rect, hint, limit=0, content="Standard"):
    box = Node(name, rect, image("field"))
    text = box.add(label("Text", "", "text.field", R((0, 0), (1, 1), size=(-24, 0)), align="MiddleLeft"))
    hint_label = box.add(label("Placeholder", hint, "text.placeholder", R((0, 0), (1, 1), size=(-24, 0)),
                               align="MiddleLeft"))
    fields = {"textComponent": Ref(text), "placeholder": Ref(hint_label), "contentType": content}
    if limit:
        fields["characterLimit"] = limit
    box.comps.append(("InputField", fields))
    return box


def dropdown(name, rect):
    box = Node(name, rect, image("field"))
    caption = box.add(label("Caption", "", "text.field", R((0, 0), (1, 1), size=(-48, 0), pos=(-12, 0)), align="MiddleLeft"))
    box.add(label("Arrow", "\u25BC", "text.small", R((1, 0), (1, 1), pivot=(1, 0.5), size=(32, 0))))
    box.comps.append(("Dropdown", dict(DROPDOWN_COLOURS, captionText=Ref(caption))))
    return box


def caption_label(name, text, rect):
    return label(name, text, "text.caption", rect, align="MiddleLeft")


def form_row(parent, name, text, y, control, label_width=150):
    """A labelled control in a dialog: the label on the left, the control filling the rest."""
    row = parent.add(Node(name, R((0, 1), (1, 1), pivot=(0.5, 1), size=(-48, 44), pos=(0, y))))
    row.add(caption_label("Label", text, R((0, 0), (0, 1), pivot=(0, 0.5), size=(label_width, 0))))
    control.rect = R((0, 0), (1, 1), pivot=(0, 0.5), size=(-label_width - 8, 0), pos=(label_width + 8, 0))
    row.add(control)
    return row


# ---------------------------------------------------------------------------------------- templates
def room_row_parts(root, with_button=True, with_limits=True):
    """The texts of a room row, laid out in a card; returns the UINetworkingEntry fields."""
    title = root.add(label("RoomName", "", "text.heading", R((0, 1), (1, 1), pivot=(0, 1), size=(-170, 26), pos=(16, -10)),
                           align="MiddleLeft"))
    lock = root.add(Node("Password", R((1, 1), (1, 1), pivot=(1, 1), size=(66, 22), pos=(-100 if with_button else -14, -12)),
                         image("badge.lock", raycast=False), [label("Label", "LOCKED", "text.badge")]))
    info_height = 22
    info = root.add(hrow("Info", R((0, 0), (1, 0), pivot=(0, 0), size=(-130 if with_button else -28, info_height), pos=(16, 12)),
                         spacing=14))
    # The row places its parts from its top-left corner at their own sizes, so each is as tall as the row
    # (at no height each would sit on the row's top edge, half cut off by its mask).
    info.comps[0][1]["controlChildWidth"] = False
    # On a narrow screen what does not fit is cut off at the row's end instead of running under the button.
    info.comps += [("Image", {"color": "#00000000", "raycastTarget": False}), ("RectMask", {})]
    parts = {}
    for key, width, style in (("textSceneName", 110, "text.body"), ("textGameRule", 120, "text.body"),
                              ("textPlayerCount", 54, "text.value"), ("textRoomState", 70, "text.caption")):
        n = info.add(Node(key[4:], R((0, 1), (0, 1), pivot=(0, 1), size=(width, info_height)),
                          [("Text", {"text": "", "alignment": "MiddleLeft", "wrap": False}), themed(style)]))
        parts[key] = Ref(n)
    # A limit is its number on the right with its caption on the left of the same box, so hiding the
    # number of a limit the rule does not offer hides its caption too.
    for key, caption in (("textBotCount", "BOTS"), ("textMatchTime", "TIME"), ("textMatchKill", "KILLS"),
                         ("textMatchScore", "SCORE")) if with_limits else ():
        n = info.add(Node(key[4:], R((0, 1), (0, 1), pivot=(0, 1), size=(76, info_height)),
                          [("Text", {"text": "", "alignment": "MiddleRight", "wrap": False}), themed("text.caption")]))
        n.add(label("Caption", caption, "text.small", fill(), align="MiddleLeft"))
        parts[key] = Ref(n)
    host = root.add(label("Host", "", "text.small", R((0, 1), (1, 1), pivot=(0, 1), size=(-170, 18), pos=(16, -38)),
                          align="MiddleLeft"))
    fields = {"textRoomName": Ref(title), "textPlayerName": Ref(host), "hasPasswordObject": Ref(lock)}
    fields.update(parts)
    return fields


def room_entry():
    root = Node("RoomEntry", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 98)), image("card"))
    fields = room_row_parts(root)
    join = root.add(button("Join", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(84, 44), pos=(-12, 0)), "button.secondary", "JOIN"))
    fields["joinButton"] = Ref(join, "Button")
    root.comps.insert(0, ("UINetworkingEntry", fields))
    return root


def region_entry():
    root = Node("RegionEntry", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 44)), image("card") + [("Button", {})])
    current = root.add(Node("Current", R((0, 0), (0, 1), pivot=(0, 0.5), size=(5, -12), pos=(4, 0)), image("fill", raycast=False)))
    name = root.add(label("Name", "", "text.caption", R((0, 0), (1, 1), size=(-150, 0), pos=(-55, 0)), align="MiddleLeft"))
    code = root.add(label("Code", "", "text.small", R((1, 0), (1, 1), pivot=(1, 0.5), size=(44, 0), pos=(-88, 0))))
    ping = root.add(label("Ping", "", "text.value", R((1, 0), (1, 1), pivot=(1, 0.5), size=(72, 0), pos=(-26, 0)), align="MiddleRight"))
    signs = {}
    for key, style in (("lowPingSign", "badge.owned"), ("highPingSign", "fill"), ("veryHighPingSign", "badge.lock")):
        signs[key] = Ref(root.add(Node(key[:-4].title(), R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(10, 10), pos=(-10, 0)),
                                       image(style, raycast=False))))
    fields = {"currentSign": Ref(current), "textRegionName": Ref(name), "textRegionCode": Ref(code), "textPing": Ref(ping),
              "lowPingColor": "#3DDC84", "highPingColor": "#FFC233", "veryHighPingColor": "#FF5A5F"}
    fields.update(signs)
    root.comps.insert(0, ("UIRegionEntry", fields))
    return root


def waiting_player():
    root = Node("WaitingPlayerEntry", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 52)), image("card"))
    you = root.add(Node("You", R((0, 0), (0, 1), pivot=(0, 0.5), size=(5, -14), pos=(4, 0)), image("fill", raycast=False)))
    name = root.add(label("Name", "", "text.heading", R((0, 0), (1, 1), size=(-210, 0), pos=(-75, 0)), align="MiddleLeft"))
    host = root.add(Node("Host", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(54, 22), pos=(-118, 0)), image("badge.owned", raycast=False),
                         [label("Label", "HOST", "text.badge")]))
    state = root.add(label("State", "", "text.caption", R((1, 0), (1, 1), pivot=(1, 0.5), size=(100, 0), pos=(-12, 0)),
                           align="MiddleRight"))
    root.comps.insert(0, ("UIWaitingPlayer", {"textPlayerName": Ref(name), "textPlayerState": Ref(state),
                                              "hostObjects": [Ref(host)], "owningObjects": [Ref(you)]}))
    return root


def chat_input():
    """The in-match chat entry: a field at the bottom of the screen, a send button and emoticon buttons."""
    canvas = Node("ChatInput", comps=[("Canvas", {"referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortingOrder": 5}),
                                      ("RectTransform", {})])
    bar = canvas.add(Node("Entry", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(640, 56), pos=(0, 150)), image("panel")))
    chat_field = bar.add(field("Field", R((0, 0), (1, 1), pivot=(0, 0.5), size=(-316, -12), pos=(6, 0)), "Say something...", limit=120))
    bar.add(action("Send", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(76, 44), pos=(-234, 0)), "button.primary", "SEND", "SendChat",
                   text_style="text.button.dark"))
    for i, (name, glyph, colour) in enumerate(EMOTICONS):
        b = bar.add(action(name, R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(50, 44), pos=(-6 - (len(EMOTICONS) - 1 - i) * 56, 0)),
                           "button.round", glyph, "SendEmoticon", text_style="text.heading", emoticonId=i))
    canvas.comps.append(("UIChat", {"enterChatRoot": Ref(bar), "enterChatField": Ref(chat_field)}))
    return canvas


# -------------------------------------------------------------------------------------------- scene
def lobby_scene():
    roots = [Node("Backdrop Camera", comps=[("Camera", {"backgroundColor": "#101726", "depth": -1, "cullingMask": 0})])]
    # The room manager of the match scenes' own template; leaving a room comes back here.
    manager = {"template": "NetworkManager",
               "overrides": {":GameNetworkManager": {"offlineScene": {"sceneName": LOBBY_SCENE}}}}
    objects = [dump(roots[0], None), {"template": "GameInstance"}, manager]

    canvas = Node("Canvas", comps=[("Canvas", {"referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}),
                                   ("RectTransform", {})])
    # ---- top bar: back, title, where the connection stands
    bar = canvas.add(Node("TopBar", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 64)), image("panel.bar")))
    bar.add(action("Back", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(44, 44), pos=(16, 0)), "button.round", "\u25C0",
                   "BackToMenu", text_style="text.heading"))
    bar.add(label("Title", "ONLINE", "text.logo", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(200, 48), pos=(74, 0)),
                  align="MiddleLeft"))
    chip = bar.add(Node("Connection", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(260, 40), pos=(-16, 0)), image("chip")))
    chip.comps.append(("UIOrientationLayout", {"portrait": R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(240, 40), pos=(-12, 0))}))
    region = chip.add(label("Region", "", "text.caption", R((0, 0), (1, 1), size=(-24, 0)), align="MiddleLeft"))
    ping = chip.add(label("Ping", "", "text.timer", R((1, 0), (1, 1), pivot=(1, 0.5), size=(90, 0), pos=(-12, 0)), align="MiddleRight"))
    chip.comps.append(("UINetworkStats", {"textRegion": Ref(region), "formatRegion": "\u25CF {0}", "textPing": Ref(ping)}))

    body = R((0, 0), (1, 1), pivot=(0.5, 1), size=(-32, -96), pos=(0, -80))

    # ---- not connected: ways online
    off = canvas.add(Node("Disconnected", body, [("UIBase", {})]))
    card = off.add(Node("Card", R((0.5, 0.5), (0.5, 0.5), size=(560, 520)), image("panel")))
    card.comps.append(("UIOrientationLayout", {"portrait": R((0.5, 0.5), (0.5, 0.5), size=(640, 760))}))
    card.add(label("Heading", "PLAY ONLINE", "text.title", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 48), pos=(0, -18))))
    card.add(label("Hint", "Join friends on your own server, or pick a region to find players near you.", "text.body",
                   R((0, 1), (1, 1), pivot=(0.5, 1), size=(-64, 44), pos=(0, -66)), wrap=True))
    card.add(action("ConnectServer", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-64, 56), pos=(0, -124)), "button.primary",
                    "CONNECT TO SERVER", "ConnectToMaster", text_style="text.button.dark"))
    card.add(action("BestRegion", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-64, 50), pos=(0, -196)), "button.secondary",
                    "BEST REGION", "ConnectToBestCloudServer"))
    region_row = card.add(Node("RegionRow", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-64, 50), pos=(0, -262))))
    region_drop = region_row.add(dropdown("Region", R((0, 0), (1, 1), pivot=(0, 0.5), size=(-150, 0))))
    region_row.add(action("Connect", R((1, 0), (1, 1), pivot=(1, 0.5), size=(140, 0)), "button.secondary", "CONNECT",
                          "ConnectToRegion"))
    card.add(action("Offline", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-64, 50), pos=(0, -328)), "button.ghost",
                    "PLAY OFFLINE", "PlayOffline"))
    regions_view, regions_content = vlist("Regions", R((0, 0), (1, 1), pivot=(0.5, 0), size=(-64, -414), pos=(0, 20)), spacing=6)
    card.add(regions_view)
    no_regions = card.add(label("NoRegions", "Regions appear once the service has measured them.", "text.small",
                                R((0, 0), (1, 0), pivot=(0.5, 0), size=(-64, 40), pos=(0, 40)), wrap=True))
    card.comps.append(("UIRegionList", {"entryPrefab": "RegionEntry", "noEntryObject": Ref(no_regions),
                                        "regionListContainer": Ref(regions_content)}))

    # ---- connected: the room list, then what to do
    on = canvas.add(Node("Connected", body, [("UIBase", {"hideOnAwake": True})]))
    rooms = on.add(Node("Rooms", R((0, 0), (1, 1), pivot=(0, 0.5), size=(-340, 0)), image("panel")))
    rooms.comps.append(("UIOrientationLayout", {"portrait": R((0, 0), (1, 1), pivot=(0.5, 1), size=(0, -494))}))
    rooms.add(label("Heading", "ROOMS", "text.heading", R((0, 1), (0, 1), pivot=(0, 1), size=(120, 40), pos=(16, -10)),
                    align="MiddleLeft"))
    chips = rooms.add(Node("Filters", R((0, 1), (1, 1), pivot=(0, 1), size=(-160, 34), pos=(140, -13))))
    filter_tabs = []
    for i, (text, rule) in enumerate(RULE_FILTERS):
        b = chips.add(action("Filter" + str(i), R((i / len(RULE_FILTERS), 0), ((i + 1) / len(RULE_FILTERS), 1), size=(-6, 0)),
                             "chip.filter", text, "FilterRooms", text_style="text.caption", filterKey="G", filterValue=rule))
        filter_tabs.append({"button": Ref(b)})
    chips.comps.append(("UITabGroup", {"tabs": filter_tabs, "normalStyle": "chip.filter", "selectedStyle": "chip.filter.selected"}))
    list_view, list_content = vlist("List", R((0, 0), (1, 1), pivot=(0.5, 1), size=(-24, -70), pos=(0, -58)), spacing=8)
    rooms.add(list_view)
    empty = rooms.add(Node("NoRooms", R((0.5, 0.5), (0.5, 0.5), size=(420, 120))))
    empty.add(label("Title", "No rooms yet", "text.heading", R((0, 0.5), (1, 1))))
    empty.add(label("Hint", "Create one and invite your friends.", "text.body", R((0, 0), (1, 0.5))))

    side = on.add(Node("Actions", R((1, 0), (1, 1), pivot=(1, 0.5), size=(324, 0)), image("panel")))
    side.comps.append(("UIOrientationLayout", {"portrait": R((0, 0), (1, 0), pivot=(0.5, 0), size=(0, 480))}))
    column = side.add(Node("Column", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-32, 0), pos=(0, -16)),
                           [("LayoutGroup", {"spacing": 10, "fitContent": True})]))
    column.comps.append(("UIOrientationLayout", {"portrait": R((0, 1), (1, 1), pivot=(0.5, 1), size=(-32, 0), pos=(0, -12))}))

    def column_button(name, style, text, act, text_style="text.button", height=52):
        b = action(name, None, style, text, act, text_style=text_style)
        b.rect = R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, height))
        return column.add(b)

    column_button("Create", "button.primary", "CREATE ROOM", "ShowCreateGame", "text.button.dark", 58)
    column_button("QuickJoin", "button.secondary", "QUICK JOIN", "JoinRandomRoom")
    matchmaking_open = column_button("MatchMaking", "button.ad", "MATCHMAKING", "StartMatchMaking")
    join_name_open = column_button("JoinByName", "button.ghost", "JOIN BY NAME", "JoinByName")
    column_button("Disconnect", "button.short", "DISCONNECT", "Disconnect")

    # The service's numbers: where this client is, its ping, who is online and how many rooms there are.
    stats = side.add(Node("Server", R((0, 0), (1, 0), pivot=(0.5, 0), size=(-32, 132), pos=(0, 16)), image("card")))
    stats.add(label("Heading", "SERVER", "text.caption", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-24, 26), pos=(0, -6)),
                    align="MiddleLeft"))
    lines = {}
    for i, key in enumerate(("textRegion", "textPing", "textCountOfPlayers", "textCountOfPlayersInRooms",
                             "textCountOfPlayersOnMaster", "textCountOfRooms")):
        column_x, row_y = i % 2, i // 2
        lines[key] = Ref(stats.add(label(key[4:], "", "text.body", R((0.5 * column_x, 1), (0.5 * (column_x + 1), 1), pivot=(0, 1),
                                                                      size=(-16, 26), pos=(12, -34 - 30 * row_y)), align="MiddleLeft")))
    stats.comps.append(("UINetworkStats", dict(lines, formatRegion="<color=#8A97BD>REGION</color> {0}",
                                               formatPing="<color=#8A97BD>PING</color> {0} ms",
                                               formatCountOfPlayers="<color=#3DDC84>ONLINE</color> {0}",
                                               formatCountOfPlayersInRooms="<color=#3DDC84>IN ROOMS</color> {0}",
                                               formatCountOfPlayersOnMaster="<color=#3DDC84>IN LOBBY</color> {0}",
                                               formatCountOfRooms="<color=#3DDC84>ROOMS</color> {0}")))

    # ---- create game / room settings
    create, cp = modal("CreateGame", (620, 620), (680, 1080))
    create.comps.append(("UIGameCreate", {}))
    cp.add(label("Title", "CREATE ROOM", "text.title", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 48), pos=(0, -12))))
    # The chosen map's picture fills the space between the limits and the buttons.
    preview_box = cp.add(Node("Preview", R((0, 0), (1, 0), pivot=(0.5, 0), size=(-48, 104), pos=(0, 86)), image("card.icon", raycast=False)))
    preview_box.comps.append(("UIOrientationLayout", {"portrait": R((0, 0), (1, 0), pivot=(0.5, 0), size=(-48, 380), pos=(0, 96))}))
    preview = preview_box.add(Node("Image", fill(4), [("Image", {"raycastTarget": False, "preserveAspect": True})]))
    form = cp.add(Node("Form", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 0), pos=(0, -60))))
    name_field = field("Field", None, "Room title", limit=24)
    pass_field = field("Field", None, "No password", limit=16, content="Password")
    max_field = field("Field", None, "Players", limit=3, content="IntegerNumber")
    map_drop = dropdown("Map", None)
    rule_drop = dropdown("Rule", None)
    form_row(form, "RoomName", "ROOM", -8, name_field)
    form_row(form, "Password", "PASSWORD", -60, pass_field)
    form_row(form, "MaxPlayer", "PLAYERS", -112, max_field)
    form_row(form, "MapRow", "MAP", -164, map_drop)
    form_row(form, "RuleRow", "MODE", -216, rule_drop)
    limits = {}
    for i, (key, text, hint) in enumerate((("BotCount", "BOTS", "0"), ("MatchTime", "TIME (S)", "300"),
                                           ("MatchKill", "KILLS", "20"), ("MatchScore", "SCORE", "0"))):
        box = field("Field", None, hint, limit=5, content="IntegerNumber")
        # Two limits a row: the left and the right half of the form.
        row = form.add(Node(key, R((0.5 * (i % 2), 1), (0.5 * (i % 2 + 1), 1), pivot=(0.5, 1), size=(-36, 44),
                                   pos=(12 - 24 * (i % 2), -268 - 52 * (i // 2)))))
        row.add(caption_label("Label", text, R((0, 0), (0, 1), pivot=(0, 0.5), size=(100, 0))))
        box.rect = R((0, 0), (1, 1), pivot=(0, 0.5), size=(-108, 0), pos=(108, 0))
        row.add(box)
        limits[key] = (row, box)
    buttons = cp.add(Node("Buttons", R((0, 0), (1, 0), pivot=(0.5, 0), size=(-48, 52), pos=(0, 20))))
    start_now = buttons.add(action("CreateGame", R((0, 0), (0.36, 1), size=(-6, 0)), "button.primary", "PLAY NOW", "CreateGame",
                                   text_style="text.button.dark"))
    waiting = buttons.add(action("CreateWaitingRoom", R((0.36, 0), (0.72, 1), size=(-6, 0)), "button.secondary",
                                 "WAITING ROOM", "CreateGameWaitingRoom"))
    save = buttons.add(action("Save", R((0, 0), (0.72, 1), size=(-6, 0)), "button.primary", "SAVE SETTINGS",
                              "UpdateWaitingRoom", text_style="text.button.dark"))
    buttons.add(close_button("Cancel", R((0.72, 0), (1, 1), size=(-6, 0)), create))
    create_fields = {"hideOnAwake": True, "moveToLastSiblingOnShow": True,
                     "inputRoomName": Ref(name_field), "inputRoomPassword": Ref(pass_field), "inputMaxPlayer": Ref(max_field),
                     "mapList": Ref(map_drop), "gameRuleList": Ref(rule_drop), "previewImage": Ref(preview),
                     "createUiObjects": [Ref(start_now), Ref(waiting)], "updateUiObjects": [Ref(save)]}
    for key, (row, box) in limits.items():
        create_fields["input" + key] = Ref(box)
        create_fields["container" + key] = Ref(row)
    create.comps[-1] = ("UIGameCreate", create_fields)

    # ---- password of a locked room
    password, pw = modal("EnterPassword", (520, 330), (640, 380))
    password_fields = {}
    password.comps.append(("UIEnterPassword", password_fields))
    pw.add(label("Title", "LOCKED ROOM", "text.title", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 44), pos=(0, -12))))
    room_card = pw.add(Node("Room", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-48, 80), pos=(0, -60)), image("card")))
    room_card.comps.insert(0, ("UINetworkingEntry", room_row_parts(room_card, with_button=False, with_limits=False)))
    pw_field = pw.add(field("Password", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-48, 46), pos=(0, -152)), "Password",
                            limit=16, content="Password"))
    wrong = pw.add(label("Wrong", "Wrong password, try again.", "text.warning",
                         R((0, 1), (1, 1), pivot=(0.5, 1), size=(-48, 24), pos=(0, -204))))
    wrong.active = False
    pw.add(action("Join", R((0.5, 0), (0.5, 0), pivot=(1, 0), size=(190, 48), pos=(-6, 20)), "button.primary", "JOIN",
                  "JoinWithPassword", text_style="text.button.dark"))
    pw.add(close_button("Cancel", R((0.5, 0), (0.5, 0), pivot=(0, 0), size=(190, 48), pos=(6, 20)), password))
    password_fields.update({"hideOnAwake": True, "moveToLastSiblingOnShow": True,
                                               "uiRoomData": Ref(room_card), "inputPassword": Ref(pw_field),
                                               "wrongPasswordNotice": Ref(wrong)})

    # ---- join by name
    join, jp = modal("JoinRoom", (500, 250), (640, 300))
    join_fields = {}
    join.comps.append(("UIJoinRoom", join_fields))
    jp.add(label("Title", "JOIN BY NAME", "text.title", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 44), pos=(0, -12))))
    room_field = jp.add(field("RoomName", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-48, 46), pos=(0, -70)), "Room name", limit=32))
    jp.add(action("Join", R((0.5, 0), (0.5, 0), pivot=(1, 0), size=(190, 48), pos=(-6, 20)), "button.primary", "JOIN",
                  "JoinByName", text_style="text.button.dark"))
    jp.add(close_button("Cancel", R((0.5, 0), (0.5, 0), pivot=(0, 0), size=(190, 48), pos=(6, 20)), join))
    join_fields.update({"hideOnAwake": True, "moveToLastSiblingOnShow": True, "roomNameField": Ref(room_field)})
    join_name_open.comps[-1] = ("UIShowButton", {"target": Ref(join, "UIJoinRoom"), "action": "Show"})

    # ---- self-hosted server address
    address, ap = modal("ServerAddress", (520, 330), (640, 380))
    address_fields = {}
    address.comps.append(("UIEnterNetworkAddress", address_fields))
    ap.add(label("Title", "YOUR SERVER", "text.title", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 44), pos=(0, -12))))
    addr_field = field("Field", None, "Address", limit=64)
    port_field = field("Field", None, "Port", limit=5, content="IntegerNumber")
    form_row(ap, "Address", "ADDRESS", -66, addr_field, label_width=110)
    form_row(ap, "Port", "PORT", -118, port_field, label_width=110)
    notice = ap.add(label("Notice", "", "text.warning", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-48, 24), pos=(0, -172))))
    ap.add(action("Connect", R((0.5, 0), (0.5, 0), pivot=(1, 0), size=(190, 48), pos=(-6, 20)), "button.primary", "CONNECT",
                  "ConnectToAddress", text_style="text.button.dark"))
    ap.add(close_button("Cancel", R((0.5, 0), (0.5, 0), pivot=(0, 0), size=(190, 48), pos=(6, 20)), address))
    address_fields.update({"hideOnAwake": True, "moveToLastSiblingOnShow": True,
                                                    "inputAddress": Ref(addr_field), "inputPort": Ref(port_field),
                                                    "textNotice": Ref(notice)})

    # ---- matchmaking
    match, mp = modal("MatchMaking", (520, 400), (640, 460))
    match_fields = {}
    match.comps.append(("UIMatchMaking", match_fields))
    mp.add(label("Title", "MATCHMAKING", "text.title", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 44), pos=(0, -12))))
    preset_drop = mp.add(dropdown("Preset", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-48, 48), pos=(0, -70))))
    mp.add(label("Hint", "Players with the same choice are put in one room; the match starts when it is full enough.",
                 "text.body", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-48, 48), pos=(0, -126)), wrap=True))
    searching = mp.add(Node("Searching", R((0, 0), (1, 0), pivot=(0.5, 0), size=(-48, 90), pos=(0, 84)), image("chip"), active=False))
    timer = searching.add(label("Time", "", "text.timer", fill(8), wrap=True))
    start = mp.add(action("Start", R((0.5, 0), (0.5, 0), pivot=(1, 0), size=(190, 48), pos=(-6, 20)), "button.primary", "FIND MATCH",
                          "StartMatchMaking", text_style="text.button.dark"))
    stop = mp.add(action("Stop", R((0.5, 0), (0.5, 0), pivot=(1, 0), size=(190, 48), pos=(-6, 20)), "button.short", "STOP",
                         "StopMatchMaking"))
    mp.add(close_button("Close", R((0.5, 0), (0.5, 0), pivot=(0, 0), size=(190, 48), pos=(6, 20)), match, text="CLOSE"))
    match_fields.update({"hideOnAwake": True, "moveToLastSiblingOnShow": True, "filters": PRESETS,
                                          "textMatchMakingCount": Ref(timer), "filterOptionDropdown": Ref(preset_drop),
                                          "showingObjectsWhileMatchMaking": [Ref(searching), Ref(stop)],
                                          "hiddingObjectsWhileMatchMaking": [Ref(start)]})
    matchmaking_open.comps[-1] = ("UIShowButton", {"target": Ref(match, "UIMatchMaking"), "action": "Show"})

    # ---- waiting room
    room = Node("WaitingRoom", fill(), image("backdrop"))
    panel = room.add(Node("Panel", R((0, 0), (1, 1), size=(-32, -32)), image("panel.dialog")))
    head = panel.add(Node("Head", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-40, 124), pos=(0, -16))))
    room_title = head.add(label("RoomName", "", "text.title", R((0, 1), (1, 1), pivot=(0, 1), size=(-180, 40)), align="MiddleLeft"))
    room_state = head.add(Node("State", R((1, 1), (1, 1), pivot=(1, 1), size=(130, 34)), image("chip"),
                               [label("Text", "", "text.caption")]))
    info = head.add(hrow("Info", R((0, 0), (1, 0), pivot=(0, 0), size=(0, 48)), spacing=10))
    info.comps[0][1]["controlChildWidth"] = False
    info_refs = {}
    for key, caption, width in (("textSceneName", "MAP", 150), ("textGameRule", "MODE", 150), ("textPlayerCount", "PLAYERS", 96),
                                ("textBotCount", "BOTS", 80), ("textMatchTime", "TIME", 90), ("textMatchKill", "KILLS", 80),
                                ("textMatchScore", "SCORE", 80)):
        # The value is the box itself, so hiding a limit the rule does not offer hides its caption too.
        value = info.add(label(key[4:], "", "text.value", R((0, 0), (0, 1), pivot=(0, 0.5), size=(width, 0)), align="LowerLeft"))
        value.add(label("Caption", caption, "text.small", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 18)), align="UpperLeft"))
        info_refs[key] = value
    host_name = head.add(label("Host", "", "text.body", R((0, 1), (1, 1), pivot=(0, 1), size=(-180, 20), pos=(0, -42)), align="MiddleLeft"))
    room_code = head.add(label("Code", "", "text.small", R((1, 1), (1, 1), pivot=(1, 1), size=(300, 18), pos=(0, -40)), align="MiddleRight"))

    lists = panel.add(Node("Lists", R((0, 0), (1, 1), pivot=(0.5, 1), size=(-40, -234), pos=(0, -150))))
    solo_root = lists.add(Node("Players", fill(), image("card", raycast=False)))
    solo_view, solo_content = vlist("List", fill(10), spacing=6)
    solo_root.add(solo_view)
    team_a = lists.add(Node("TeamA", R((0, 0), (0.5, 1), size=(-8, 0), pos=(-4, 0)), image("card", raycast=False), active=False))
    team_a.comps.append(("UIOrientationLayout", {"portrait": R((0, 0.5), (1, 1), size=(0, -8), pos=(0, 4))}))
    team_b = lists.add(Node("TeamB", R((0.5, 0), (1, 1), size=(-8, 0), pos=(4, 0)), image("card", raycast=False), active=False))
    team_b.comps.append(("UIOrientationLayout", {"portrait": R((0, 0), (1, 0.5), size=(0, -8), pos=(0, -4))}))
    team_contents = []
    for team, title, colour in ((team_a, "TEAM A", "#4FD1FF"), (team_b, "TEAM B", "#FF5A5F")):
        team.add(Node("Title", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-20, 30), pos=(0, -6)),
                      [("Text", {"text": title, "alignment": "MiddleLeft", "color": colour, "fontSize": 16, "fontStyle": "Bold"})]))
        view, content = vlist("List", R((0, 0), (1, 1), pivot=(0.5, 1), size=(-20, -48), pos=(0, -38)), spacing=6)
        team.add(view)
        team_contents.append(content)

    foot = panel.add(Node("Buttons", R((0, 0), (1, 0), pivot=(0.5, 0), size=(-40, 56), pos=(0, 18))))
    foot.comps.append(("UIOrientationLayout", {"portrait": R((0, 0), (1, 0), pivot=(0.5, 0), size=(-40, 124), pos=(0, 18))}))
    ready = foot.add(action("Ready", R((0, 0), (0.25, 1), size=(-8, 0)), "button.buy", "READY", "Ready"))
    ready.comps.append(("UIOrientationLayout", {"portrait": R((0, 0.5), (0.5, 1), size=(-8, -8))}))
    team_button = foot.add(action("ChangeTeam", R((0.25, 0), (0.5, 1), size=(-8, 0)), "button.ghost", "SWITCH TEAM", "ChangeTeam"))
    team_button.comps.append(("UIOrientationLayout", {"portrait": R((0.5, 0.5), (1, 1), size=(-8, -8))}))
    leave = foot.add(action("Leave", R((0.5, 0), (0.75, 1), size=(-8, 0)), "button.short", "LEAVE", "LeaveRoom"))
    leave.comps.append(("UIOrientationLayout", {"portrait": R((0, 0), (0.5, 0.5), size=(-8, -8))}))
    host_box = foot.add(Node("Host", R((0.75, 0), (1, 1), size=(-8, 0))))
    host_box.comps.append(("UIOrientationLayout", {"portrait": R((0.5, 0), (1, 0.5), size=(-8, -8))}))
    host_box.add(action("Start", R((0.3, 0), (1, 1), size=(-4, 0), pos=(2, 0)), "button.primary", "START", "StartGame",
                        text_style="text.button.dark"))
    host_box.add(action("Settings", R((0, 0), (0.3, 1), size=(-4, 0), pos=(-2, 0)), "button.round", "\u2699", "ShowForUpdate",
                        text_style="text.heading"))
    guest_box = foot.add(Node("Guest", R((0.75, 0), (1, 1), size=(-8, 0)), image("chip", raycast=False)))
    guest_box.comps.append(("UIOrientationLayout", {"portrait": R((0.5, 0), (1, 0.5), size=(-8, -8))}))
    guest_box.add(label("Text", "Waiting for the host", "text.caption"))

    waiting_fields = {"hideOnAwake": True, "textRoomName": Ref(room_title), "textName": Ref(room_code),
                      "textPlayerName": Ref(host_name), "textRoomState": Ref(room_state.children[0]),
                      "waitingPlayerTemplate": "WaitingPlayerEntry",
                      "waitingPlayerListRoot": Ref(solo_root), "waitingPlayerListContainer": Ref(solo_content),
                      "waitingPlayerTeamAListRoot": Ref(team_a), "waitingPlayerTeamAListContainer": Ref(team_contents[0]),
                      "waitingPlayerTeamBListRoot": Ref(team_b), "waitingPlayerTeamBListContainer": Ref(team_contents[1]),
                      "hostObjects": [Ref(host_box)], "nonHostObjects": [Ref(guest_box)],
                      "canStartWhenPlayersReadyAtLeast": 2}
    for key, value in info_refs.items():
        waiting_fields[key] = Ref(value)
    room.comps.append(("UIWaitingRoom", waiting_fields))

    for screen in (room, create, password, join, address, match):
        canvas.add(screen)

    canvas.comps.append(("UINetworking", {
        "selectableRegions": [{"title": t, "regionCode": c} for t, c in REGIONS], "dropdownRegion": Ref(region_drop),
        "uiDisconnected": Ref(off, "UIBase"), "uiConnected": Ref(on, "UIBase"),
        "uiEnterNetworkAddress": Ref(address, "UIEnterNetworkAddress"), "uiWaitingRoom": Ref(room, "UIWaitingRoom"),
        "uiEnterPassword": Ref(password, "UIEnterPassword"), "entryPrefab": "RoomEntry", "noEntryObject": Ref(empty),
        "gameListContainer": Ref(list_content), "menuScene": MENU_SCENE}))
    objects.append(dump(canvas, None))

    # ---- over every screen, kept across scenes: the connection indicator and the error dialog
    overlay = Node("NetworkOverlay", comps=[("Canvas", {"referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5,
                                                        "sortingOrder": 20}), ("RectTransform", {})])
    indicator = overlay.add(Node("Indicator", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(340, 40), pos=(0, -74))))
    status = indicator.add(Node("Status", fill(), image("chip", raycast=False)))
    status_text = status.add(label("Text", "", "text.caption"))
    connecting = indicator.add(Node("Connecting", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(12, 12), pos=(14, 0)),
                                    image("fill", raycast=False), active=False))
    lobby = indicator.add(Node("JoiningLobby", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(12, 12), pos=(14, 0)),
                               image("check.mark", raycast=False), active=False))
    joining = indicator.add(Node("JoiningRoom", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(12, 12), pos=(14, 0)),
                                 image("button.secondary", raycast=False), active=False))
    message = Node("ErrorDialog", fill(), image("backdrop"))
    panel = message.add(Node("Panel", R((0.5, 0.5), (0.5, 0.5), size=(480, 240)), image("panel.dialog")))
    panel.comps.append(("UIOrientationLayout", {"portrait": R((0.5, 0.5), (0.5, 0.5), size=(640, 300))}))
    # The heading is the error dialog's: a connection problem, or a room that cannot be entered.
    title = panel.add(label("Title", "CONNECTION PROBLEM", "text.caption", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 30), pos=(0, -16))))
    m_text = panel.add(label("Message", "", "text.heading", R((0, 0), (1, 1), size=(-48, -126), pos=(0, 20)), wrap=True))
    panel.add(button("Ok", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(180, 48), pos=(0, 18)), "button.primary", "OK",
                     "text.button.dark", extra=[("UIShowButton", {"target": Ref(message, "UIMessageDialog"), "action": "Hide"})]))
    message.comps.append(("UIMessageDialog", {"hideOnAwake": True, "textMessage": Ref(m_text)}))
    overlay.add(message)
    overlay.comps.append(("UINetworkLoading", {"connectingObject": Ref(connecting), "joiningLobbyObject": Ref(lobby),
                                               "joiningRoomObject": Ref(joining), "textStatus": Ref(status_text),
                                               "statusRoot": Ref(indicator)}))
    overlay.comps.append(("UINetworkClientError", {"messageDialog": Ref(message, "UIMessageDialog"), "textTitle": Ref(title)}))
    objects.append(dump(overlay, None))
    return {"objects": objects}


def main():
    write("content/templates/ui/RoomEntry.json", template(room_entry()))
    write("content/templates/ui/RegionEntry.json", template(region_entry()))
    write("content/templates/ui/WaitingPlayerEntry.json", template(waiting_player()))
    write("content/templates/ui/ChatInput.json", template(chat_input()))
    write("content/scenes/Lobby.json", lobby_scene())


if __name__ == "__main__":
    main()
