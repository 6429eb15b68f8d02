#!/usr/bin/env python3
"""Writes the match screens' templates and the practice scene (content/templates/ui/, content/scenes/).

- GameplayHud: the in-match screen every match scene includes (a canvas of its own).
- BattleRoyaleHud: the battle-royale status, drop control, rank result and minimap, which battle-royale
  scenes include beside GameplayHud; BRMiniMapCamera: the overhead camera such a scene places.
- KillNotifyEntry: one line of the kill feed.
- Playground: a small walled arena with the screens, for trying a match offline.

Like the menu, the screens are written from this description so that their many paths stay right, and
every element names a style of the shared theme (content/assets/ui/ArenaTheme.json).

Run from the repository root: tools/menugen/make_hud.py
"""
import copy
import json
import os

from controls_help import add_controls_help
from make_menu import Node, R, Ref, ROOT, button, dump, fill, image, label, template, write

OFFERS = ["AttributeVitality", "AttributePlating", "AttributePower", "AttributeSwiftness",
          "AttributeRegeneration", "AttributeVampirism"]
WEAPON_SLOTS = 4
PICKUP_ENTRIES = 3
OFFER_ENTRIES = 3
LIVE_ROWS = 3
LIVE_HEADER = 16
TABLE_ROWS = 8


def canvas(name):
    return Node(name, comps=[("Canvas", {"referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}),
                             ("RectTransform", {})])


def portrait(node, rect):
    node.comps.append(("UIOrientationLayout", {"portrait": rect}))
    return node


def sideways(node, rect):
    """Places `node` at `rect` on a wide screen with the touch controls (a phone held sideways), whose
    sticks and buttons take the lower corners; an upright screen keeps its own placement."""
    layout = next((c for c in node.comps if c[0] == "UIOrientationLayout"), None)
    if layout is None:
        layout = ("UIOrientationLayout", {"portrait": node.rect})
        node.comps.append(layout)
    layout[1].update({"touchLandscapeSet": True, "touchLandscape": rect})
    return node


def gauge(name, rect, fill_style="fill"):
    """A track with a horizontal fill image; answers (track, fill)."""
    track = Node(name, rect, image("track", raycast=False))
    bar = track.add(Node("Fill", fill(), [("Image", {"raycastTarget": False, "type": "Filled",
                                                     "fillMethod": "Horizontal", "fillAmount": 0})]
                         + [("UIThemed", {"style": fill_style})]))
    return track, bar


def kill_entry():
    root = Node("KillNotifyEntry", R((0, 1), (1, 1), pivot=(1, 1), size=(0, 30)), image("chip", raycast=False))
    killer = root.add(label("Killer", "", "text.caption", R((0, 0), (0.36, 1), size=(-8, 0), pos=(4, 0)),
                            align="MiddleRight"))
    icon = root.add(Node("WeaponIcon", R((0.36, 0.5), (0.36, 0.5), pivot=(0, 0.5), size=(24, 24), pos=(2, 0)),
                         [("Image", {"raycastTarget": False, "preserveAspect": True})]))
    weapon = root.add(label("Weapon", "", "text.small", R((0.36, 0), (0.62, 1), size=(-30, 0), pos=(15, 0)),
                            align="MiddleLeft"))
    victim = root.add(label("Victim", "", "text.caption", R((0.62, 0), (1, 1), size=(-8, 0), pos=(-4, 0)),
                            align="MiddleLeft"))
    root.comps.insert(0, ("UIKillNotifyEntry", {"killerNameText": Ref(killer), "victimNameText": Ref(victim),
                                                "weaponNameText": Ref(weapon), "weaponIconRawImage": Ref(icon)}))
    return root


def score_row(name, rect, compact):
    # Live rows sit on the table's own panel; the final table's rows are cards.
    row = Node(name, rect, [] if compact else image("card", raycast=False))
    cols = ([("Rank", 0.0, 0.14), ("Name", 0.14, 0.56), ("Team", 0.56, 0.68), ("Kills", 0.68, 0.84),
             ("Score", 0.84, 1.0)] if compact else
            [("Rank", 0.0, 0.08), ("Name", 0.08, 0.42), ("Team", 0.42, 0.56), ("Kills", 0.56, 0.68),
             ("Assists", 0.68, 0.78), ("Deaths", 0.78, 0.88), ("Score", 0.88, 1.0)])
    refs = {}
    for text, a, b in cols:
        refs[text] = row.add(label(text, "", "text.caption" if compact else "text.value",
                                   R((a, 0), (b, 1), size=(-8, 0)),
                                   align="MiddleLeft" if text == "Name" else "MiddleCenter"))
    fields = {"textRank": Ref(refs["Rank"]), "textName": Ref(refs["Name"]), "textKillCount": Ref(refs["Kills"]),
              "textScore": Ref(refs["Score"]), "textTeam": Ref(refs["Team"])}
    if compact:
        # The live ranking is narrow: a team match marks each row with its team's letter, others leave
        # the column empty.
        fields.update({"teamA": "A", "teamB": "B", "noTeam": ""})
    else:
        # A match without teams shows a dash in the team column rather than the word "None" on every row.
        fields.update({"textAssistCount": Ref(refs["Assists"]),
                       "textDieCount": Ref(refs["Deaths"]), "noTeam": "\u2014"})
    row.comps.insert(0, ("UINetworkGameScoreEntry", fields))
    return row


def score_table(name, rect, rows, compact, row_height):
    table = Node(name, rect, image("chip", raycast=False) if compact else [])
    top = 0
    if compact:
        # The live ranking names its two numbers; the final table has a header of its own.
        top = LIVE_HEADER
        header = table.add(Node("Header", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, LIVE_HEADER), pos=(0, -2))))
        for text, a, b in (("KILLS", 0.68, 0.84), ("SCORE", 0.84, 1.0)):
            header.add(label(text.title(), text, "text.small", R((a, 0), (b, 1), size=(-8, 0)), align="MiddleCenter"))
        # Named only in team matches (the match status shows it with the team chips).
        table.team_header = header.add(label("Team", "TEAM", "text.small", R((0.54, 0), (0.70, 1)), align="MiddleCenter"))
        table.team_header.active = False
    entries = []
    for i in range(rows):
        entries.append(table.add(score_row("Row%d" % (i + 1), R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, row_height),
                                                                 pos=(0, -top - i * (row_height + 4))), compact)))
    local = table.add(score_row("You", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, row_height),
                                         pos=(0, -top - rows * (row_height + 4) - 6)), compact))
    table.comps.append(("UINetworkGameScores", {"userRankings": [Ref(e) for e in entries], "localRanking": Ref(local)}))
    return table


def weapon_slot(i):
    x = (i - (WEAPON_SLOTS - 1) / 2) * 132
    # Hidden until the screen finds a weapon in the slot.
    slot = Node("Slot%d" % (i + 1), R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(124, 70), pos=(x, 0)),
                image("card") + [("Button", {})], active=False)
    portrait(slot, R((0, 1), (0, 1), pivot=(0, 1), size=(124, 70), pos=(0, -i * 78)))
    selected = slot.add(Node("Selected", R((0, 0), (1, 0), pivot=(0.5, 0), size=(0, 4)), image("fill", raycast=False)))
    icon = slot.add(Node("Icon", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(40, 40), pos=(6, 4)),
                         [("Image", {"raycastTarget": False, "preserveAspect": True})]))
    title = slot.add(label("Title", "", "text.caption", R((0, 1), (1, 1), pivot=(0, 1), size=(-52, 24), pos=(48, -6)),
                           align="MiddleLeft"))
    ammo = slot.add(Node("Ammo", R((0, 0), (1, 0), pivot=(0, 0), size=(-52, 30), pos=(48, 8))))
    current = ammo.add(label("Current", "", "text.value", R((0, 0), (0.5, 1)), align="MiddleRight"))
    reserve = ammo.add(label("Reserve", "", "text.small", R((0.5, 0), (1, 1), size=(-4, 0), pos=(2, 0)),
                             align="MiddleLeft"))
    slot.add(label("Key", str(i + 1), "text.small", R((1, 1), (1, 1), pivot=(1, 1), size=(16, 16), pos=(-4, -4))))
    slot.comps.insert(0, ("UIEquippedWeapon", {"textTitle": Ref(title), "iconImage": Ref(icon),
                                               "selectWeaponButton": Ref(slot), "ammoAmountContainer": Ref(ammo),
                                               "currentAmmo": Ref(current), "currentReserveAmmo": Ref(reserve),
                                               "selectedObject": Ref(selected)}))
    return slot


def pickup_entry(i):
    entry = Node("Pickup%d" % (i + 1), R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 52), pos=(0, -30 - i * 58)),
                 image("card") + [("Button", {})], active=False)
    icon = entry.add(Node("Icon", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(36, 36), pos=(8, 0)),
                          [("Image", {"raycastTarget": False, "preserveAspect": True})]))
    title = entry.add(label("Title", "", "text.caption", R((0, 0), (1, 1), size=(-120, 0), pos=(-8, 0)),
                            align="MiddleLeft"))
    ammo = entry.add(label("Ammo", "", "text.value", R((1, 0), (1, 1), pivot=(1, 0.5), size=(60, 0), pos=(-58, 0)),
                           align="MiddleRight"))
    entry.add(Node("Take", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(48, 34), pos=(-6, 0)),
                   image("button.buy", raycast=False), [label("Label", "TAKE", "text.badge")]))
    entry.comps.insert(0, ("UIPickupWeapon", {"textTitle": Ref(title), "iconImage": Ref(icon),
                                              "selectWeaponButton": Ref(entry), "ammoAmount": Ref(ammo)}))
    return entry


def offer_entry(i, panel):
    # A column at the left edge on a wide screen (the middle stays on the fight), a row on an upright phone.
    x = (i - (OFFER_ENTRIES - 1) / 2) * 176
    card = Node("Offer%d" % (i + 1), R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 74), pos=(0, -30 - i * 80)),
                image("card") + [("Button", {})])
    portrait(card, R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(168, 96), pos=(x, 0)))
    sideways(card, R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(168, 96), pos=(x, 0)))
    icon_box = card.add(Node("IconBox", R((0, 1), (0, 1), pivot=(0, 1), size=(36, 36), pos=(8, -8)),
                             image("card.icon", raycast=False)))
    icon = icon_box.add(Node("Icon", fill(4), [("Image", {"raycastTarget": False, "preserveAspect": True})]))
    title = card.add(label("Title", "", "text.heading", R((0, 1), (1, 1), pivot=(0, 1), size=(-56, 36), pos=(50, -8)),
                           align="MiddleLeft"))
    desc = card.add(label("Description", "", "text.small", R((0, 0), (1, 1), pivot=(0.5, 1), size=(-16, -54), pos=(0, -48)),
                          align="UpperLeft", wrap=True))
    card.comps.insert(0, ("UIRandomAttribute", {"textTitle": Ref(title), "textDescription": Ref(desc),
                                                "icon": Ref(icon)}))
    return card


def gameplay_hud():
    root = canvas("GameplayHud")

    # ---- player: level, experience, stat points, hit points and armour (top left)
    player = root.add(Node("Player", R((0, 1), (0, 1), pivot=(0, 1), size=(320, 96), pos=(16, -16)), image("panel", raycast=False)))
    level = player.add(label("Level", "", "text.title", R((0, 1), (0, 1), pivot=(0, 1), size=(110, 40), pos=(14, -8)),
                             align="MiddleLeft"))
    exp_track, exp_fill = gauge("ExpBar", R((0, 1), (1, 1), pivot=(0, 1), size=(-138, 12), pos=(124, -22)))
    player.add(exp_track)
    exp = player.add(label("Exp", "", "text.small", R((0, 1), (1, 1), pivot=(0, 1), size=(-138, 16), pos=(124, -36)),
                           align="MiddleLeft"))
    stats = player.add(Node("Stats", R((0, 0), (1, 0), pivot=(0.5, 0), size=(-28, 30), pos=(0, 10))))
    texts = {}
    for i, (key, caption) in enumerate((("Hp", "HP"), ("Armor", "ARMOR"), ("StatPoint", "POINTS"))):
        chip = stats.add(Node(key, R((i / 3, 0), ((i + 1) / 3, 1), size=(-6, 0)), image("chip", raycast=False)))
        chip.add(label("Caption", caption, "text.small" if key == "StatPoint" else "text.badge",
                       R((0, 0), (0.5, 1), size=(-4, 0)), align="MiddleCenter"))
        texts[key] = chip.add(label("Value", "", "text.value", R((0.5, 0), (1, 1), size=(-6, 0)), align="MiddleLeft"))
    texts["Hp"].parent.comps[0:2] = image("badge.lock", raycast=False)  # hit points read red
    texts["Armor"].parent.comps[0:2] = image("button.secondary", raycast=False)

    # ---- match clock and status (top centre); a rule without a clock or limits (the battle royale) hides them
    clock = root.add(Node("Clock", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(140, 44), pos=(0, -16)), image("chip", raycast=False)))
    clock_text = clock.add(label("Time", "", "text.timer", fill()))
    # The status lives on the screen itself: it hides the clock, which therefore cannot carry it.
    match_fields = {"textMatchCountDown": Ref(clock_text)}
    # The limits the match is played to, each its own chip, side by side and centred whichever show.
    limits = root.add(Node("Limits", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(0, 24), pos=(0, -64)),
                           [("LayoutGroup", {"direction": "Horizontal", "spacing": 6, "fitContent": True})]))
    limit_chips = {}
    for key, caption in (("Kill", "KILL LIMIT"), ("Score", "SCORE LIMIT")):
        chip = limits.add(Node(key + "Limit", R((0, 1), (0, 1), pivot=(0, 1), size=(132, 24)), image("chip", raycast=False)))
        chip.add(label("Caption", caption, "text.small", R((0, 0), (0.66, 1), size=(-4, 0), pos=(2, 0)), align="MiddleRight"))
        limit_chips[key] = (chip, chip.add(label("Value", "", "text.caption", R((0.66, 0), (1, 1), size=(-8, 0)),
                                                  align="MiddleLeft")))
    kill_limit = limit_chips["Kill"][1]
    score_limit = limit_chips["Score"][1]
    # Upright phones keep the clock under the player panel, clear of the ranking.
    portrait(clock, R((0, 1), (0, 1), pivot=(0, 1), size=(140, 44), pos=(12, -124)))
    portrait(limits, R((0, 1), (0, 1), pivot=(0, 1), size=(0, 24), pos=(12, -172)))
    # Team scores either side of the clock, shown only in team matches.
    team_fields = {}
    team_chips = []
    # Each shows the team's score and its kills, which the kill limit counts.
    for team, style, side in (("A", "button.secondary", -1), ("B", "badge.lock", 1)):
        chip = root.add(Node("Team" + team, R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(104, 56), pos=(side * 128, -16)),
                             image(style, raycast=False), active=False))
        chip.add(label("Caption", "TEAM " + team, "text.badge", R((0, 0.7), (1, 1), size=(0, -2), pos=(0, -1))))
        team_fields["textTeamScore" + team] = Ref(chip.add(label("Score", "", "text.value", R((0, 0.3), (1, 0.78)))))
        chip.add(label("KillsCaption", "KILLS", "text.badge", R((0, 0.02), (0.56, 0.34), size=(-4, 0), pos=(-2, 0)),
                       align="MiddleRight"))
        team_fields["textTeamKill" + team] = Ref(chip.add(label("Kills", "", "text.badge", R((0.56, 0.02), (1, 0.34)),
                                                                align="MiddleLeft")))
        portrait(chip, R((0, 1), (0, 1), pivot=(0, 1), size=(104, 56), pos=(158 + (side + 1) * 54, -124)))
        team_chips.append(Ref(chip))
    match_fields.update({"textMatchKill": Ref(kill_limit), "textMatchScore": Ref(score_limit), "teamObjects": team_chips,
                         "clockObjects": [Ref(clock)], "killLimitObjects": [Ref(limit_chips["Kill"][0])],
                         "scoreLimitObjects": [Ref(limit_chips["Score"][0])], "limitObjects": [Ref(limits)]})
    match_fields.update(team_fields)
    root.comps.append(("UIGameMatch", match_fields))

    # ---- live ranking and kill feed (top right)
    live_height = 4 * 30 + LIVE_HEADER
    live = root.add(score_table("Ranking", R((1, 1), (1, 1), pivot=(1, 1), size=(260, live_height), pos=(-16, -16)),
                                LIVE_ROWS, True, 24))
    portrait(live, R((1, 1), (1, 1), pivot=(1, 1), size=(240, live_height), pos=(-12, -128)))
    team_chips.append(Ref(live.team_header))
    feed = root.add(Node("KillFeed", R((1, 1), (1, 1), pivot=(1, 1), size=(340, 140), pos=(-16, -24 - live_height))))
    lines = feed.add(Node("Lines", R((0, 1), (1, 1), pivot=(0.5, 1)),
                          [("LayoutGroup", {"spacing": 4, "fitContent": True})]))
    feed.comps.append(("UIKillNotifies", {"entryTemplate": "KillNotifyEntry", "container": Ref(lines),
                                          "entryVisibleDuration": 4}))
    portrait(feed, R((1, 1), (1, 1), pivot=(1, 1), size=(420, 140), pos=(-12, -136 - live_height)))
    # A phone held sideways has its jump and dash buttons under the ranking: the feed comes down the
    # left instead, beside the battle royale's minimap and left of the controls card.
    sideways(feed, R((0, 1), (0, 1), pivot=(0, 1), size=(280, 140), pos=(184, -132)))

    # ---- pickups at the player's feet (right middle)
    pickups = root.add(Node("Pickups", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(250, 30 + PICKUP_ENTRIES * 58),
                                         pos=(-16, -40)), active=False))
    pickups.add(label("Caption", "ON THE GROUND", "text.divider", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 24)),
                      align="MiddleLeft"))
    pickup_entries = [pickups.add(pickup_entry(i)) for i in range(PICKUP_ENTRIES)]
    # Upright, on the right between the offers' row and the kill feed, clear of the reload gauge.
    portrait(pickups, R((1, 0), (1, 0), pivot=(1, 0), size=(236, 30 + PICKUP_ENTRIES * 58), pos=(-12, 636)))
    # Sideways, the right middle is the touch buttons': under the match status, where a first match's
    # controls card (drawn over it) opens.
    sideways(pickups, R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(250, 30 + PICKUP_ENTRIES * 58), pos=(0, -134)))

    # ---- weapon bar and reload gauge (bottom centre)
    bar = root.add(Node("WeaponBar", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(WEAPON_SLOTS * 132, 70), pos=(0, 16))))
    slots = [bar.add(weapon_slot(i)) for i in range(WEAPON_SLOTS)]
    # An upright phone's bottom belongs to the touch controls: the bar stands at the left edge instead.
    portrait(bar, R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(124, WEAPON_SLOTS * 78), pos=(12, -20)))
    reload = root.add(Node("Reload", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(220, 30), pos=(0, 98)),
                           image("chip", raycast=False), active=False))
    reload_track, reload_fill = gauge("Bar", R((0, 0.5), (1, 0.5), size=(-70, 10), pos=(-28, 0)))
    reload.add(reload_track)
    reload_text = reload.add(label("Percent", "", "text.caption", R((1, 0), (1, 1), pivot=(1, 0.5), size=(54, 0), pos=(-6, 0))))
    portrait(reload, R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(220, 30), pos=(0, 640)))

    # ---- attribute offers
    # Bottom left on a wide screen, under the battle royale's minimap; on an upright phone a row right of
    # the weapon bar, above the touch controls.
    offers = root.add(Node("Offers", R((0, 0), (0, 0), pivot=(0, 0), size=(240, 30 + OFFER_ENTRIES * 80),
                                       pos=(16, 16)), active=False))
    caption = offers.add(Node("Caption", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(240, 24)), image("chip", raycast=False)))
    caption.add(label("Text", "LEVEL UP! PICK A BOOST", "text.divider", fill()))
    offer_cards = [offers.add(offer_entry(i, offers)) for i in range(OFFER_ENTRIES)]
    offers.comps.append(("UIRandomAttributes", {"randomAttributes": [Ref(c) for c in offer_cards]}))
    portrait(offers, R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(OFFER_ENTRIES * 176, 128), pos=(70, 500)))
    # A phone held sideways has its move stick at the bottom left: the row stands above the weapon bar.
    sideways(offers, R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(OFFER_ENTRIES * 176, 128), pos=(0, 136)))

    # ---- leave the match (top right corner, beside the ranking)
    leave = root.add(button("Leave", R((1, 1), (1, 1), pivot=(1, 1), size=(40, 40), pos=(-284, -16)), "button.round",
                            "\u00D7", "text.heading", extra=[("UIGameplayButton", {"action": "ExitGame"})]))
    portrait(leave, R((1, 1), (1, 1), pivot=(1, 1), size=(40, 40), pos=(-12, -80)))

    # ---- the controls help of a first match, under the respawn and match-over panels
    add_controls_help(root, portrait, sideways)

    # ---- respawn panel (over everything while dead)
    respawn = root.add(Node("Respawn", fill(), image("backdrop"), active=False))
    rp = respawn.add(Node("Panel", R((0.5, 0.5), (0.5, 0.5), size=(420, 260)), image("panel.dialog")))
    portrait(rp, R((0.5, 0.5), (0.5, 0.5), size=(560, 270)))
    rp.add(label("Title", "YOU WERE TAKEN DOWN", "text.title", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-24, 40), pos=(0, -12))))
    killed_by = rp.add(label("KilledBy", "", "text.divider", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-24, 22), pos=(0, -52))))
    count = rp.add(label("Countdown", "", "text.logo", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(120, 56), pos=(0, -76))))
    rp.add(label("Hint", "Back in the fight in a moment", "text.body", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 20), pos=(0, -134))))
    buttons = rp.add(Node("Buttons", R((0, 0), (1, 0), pivot=(0.5, 0), size=(-40, 52), pos=(0, 20)), active=False))
    buttons.add(button("Respawn", R((0, 0), (0.5, 1), size=(-8, 0), pos=(-4, 0)), "button.primary", "RESPAWN",
                       "text.button.dark", extra=[("UIGameplayButton", {"action": "Respawn"})]))
    ad = buttons.add(button("WatchAd", R((0.5, 0), (1, 1), size=(-8, 0), pos=(4, 0)), "button.ad", None,
                            extra=[("UIGameplayButton", {"action": "WatchAdsRespawn"})]))
    ad.add(label("Label", "\u25B6 WATCH AD", "text.button", R((0, 0.3), (1, 1))))
    ads_count = ad.add(label("Count", "", "text.badge", R((0, 0), (1, 0.4))))

    # ---- match end (over everything once the match is over)
    end = root.add(Node("MatchEnd", fill(), image("backdrop"), active=False))
    ep = end.add(Node("Panel", R((0.5, 0.5), (0.5, 0.5), size=(720, 500)), image("panel.dialog")))
    # An upright phone is about 720 units wide; the table stands above the touch controls, which are
    # drawn over the screen.
    portrait(ep, R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(700, 540), pos=(0, -200)))
    # Sideways, between the move stick and the reload button, a little left of the middle.
    sideways(ep, R((0.5, 0.5), (0.5, 0.5), size=(540, 500), pos=(-40, 0)))
    ep.add(label("Title", "MATCH OVER", "text.logo", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 44), pos=(0, -10))))
    # Who won, or DRAW when the best score is shared: the table's first row alone would name a winner.
    result = ep.add(label("Result", "", "text.heading", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-40, 24), pos=(0, -52))))
    header = ep.add(Node("Header", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-40, 22), pos=(0, -78))))
    for text, a, b in (("#", 0, 0.08), ("PLAYER", 0.08, 0.42), ("TEAM", 0.42, 0.56), ("K", 0.56, 0.68),
                       ("A", 0.68, 0.78), ("D", 0.78, 0.88), ("SCORE", 0.88, 1.0)):
        header.add(label(text.title() if text != "#" else "Rank", text, "text.small", R((a, 0), (b, 1)),
                         align="MiddleLeft" if text == "PLAYER" else "MiddleCenter"))
    final = ep.add(score_table("Scores", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-40, 0), pos=(0, -102)),
                               TABLE_ROWS, False, 32))
    ep.add(button("Leave", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(200, 48), pos=(0, 18)), "button.primary",
                  "BACK TO MENU", "text.button.dark", extra=[("UIGameplayButton", {"action": "ExitGame"})]))

    root.comps.append(("UIGameplay", {
        "textLevel": Ref(level), "textExp": Ref(exp), "fillExp": Ref(exp_fill, "Image"),
        "textStatPoint": Ref(texts["StatPoint"]), "textHp": Ref(texts["Hp"]), "textArmor": Ref(texts["Armor"]),
        "textRespawnCountDown": Ref(count), "textWatchedAdsCount": Ref(ads_count), "textKilledBy": Ref(killed_by),
        "respawnUiContainer": Ref(respawn), "respawnButtonContainer": Ref(buttons),
        "reloadTimeContainer": Ref(reload), "fillReloadTime": Ref(reload_fill, "Image"),
        "textReloadTimePercent": Ref(reload_text),
        "uiGameScores": [Ref(live), Ref(final)], "uiKillNotifies": Ref(feed), "randomAttributes": Ref(offers),
        "equippedWeapons": [Ref(s) for s in slots], "pickupWeapons": [Ref(p) for p in pickup_entries],
        "pickupWeaponContainer": Ref(pickups), "matchEndUi": Ref(end),
        "textMatchResult": Ref(result)}))
    return root


def battle_royale_hud():
    root = canvas("BattleRoyaleHud")
    # The phase's countdown takes the top centre that the match clock leaves free (a battle royale has
    # no match time); an upright phone puts it beside the alive count, under the player panel.
    timer = root.add(Node("Timer", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(200, 44), pos=(0, -16)),
                          image("chip", raycast=False)))
    time = timer.add(label("Time", "", "text.timer", R((0, 0.3), (1, 1))))
    track, gauge_fill = gauge("Gauge", R((0, 0), (1, 0), pivot=(0.5, 0), size=(-28, 6), pos=(0, 7)))
    timer.add(track)
    portrait(timer, R((0, 1), (0, 1), pivot=(0, 1), size=(200, 44), pos=(160, -124)))
    # The zone's line, two lines high, on a backing of its own so it reads over sand and grass alike;
    # under the countdown, and on an upright phone a banner above the fight.
    state_box = root.add(Node("State", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(340, 58), pos=(0, -68)),
                              image("chip", raycast=False)))
    state = state_box.add(label("Text", "", "text.value", fill(6), wrap=True))
    portrait(state_box, R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(340, 58), pos=(0, -464)))
    alive = root.add(Node("Alive", R((0, 1), (0, 1), pivot=(0, 1), size=(140, 34), pos=(16, -124)), image("chip", raycast=False)))
    alive.add(label("Caption", "ALIVE", "text.badge", R((0, 0), (0.45, 1))))
    alive_text = alive.add(label("Count", "", "text.value", R((0.45, 0), (1, 1)), align="MiddleLeft"))
    portrait(alive, R((0, 1), (0, 1), pivot=(0, 1), size=(140, 44), pos=(12, -124)))

    # The minimap: a masked frame with the captured picture, the zone circles and the player's marker.
    # The minimap centres its frame on the frame's parent, so the place is the parent's.
    place = root.add(Node("Minimap", R((0, 1), (0, 1), pivot=(0, 1), size=(200, 200), pos=(16, -168)),
                          image("panel", raycast=False)))
    portrait(place, R((0, 1), (0, 1), pivot=(0, 1), size=(220, 220), pos=(12, -176)))
    # A little smaller on a phone held sideways, to keep clear of the move stick under it.
    sideways(place, R((0, 1), (0, 1), pivot=(0, 1), size=(160, 160), pos=(16, -168)))
    frame = place.add(Node("Frame", fill(4), [("Image", {"raycastTarget": False, "color": "#00000000"}),
                                              ("RectMask", {})]))
    picture = frame.add(Node("Map", fill(), [("Image", {"raycastTarget": False})]))
    current = frame.add(Node("CurrentCircle", R((0.5, 0.5), (0.5, 0.5), size=(10, 10)),
                             [("Image", {"raycastTarget": False, "color": "#FFFFFFE6"})]))
    next_ = frame.add(Node("NextCircle", R((0.5, 0.5), (0.5, 0.5), size=(10, 10)),
                           [("Image", {"raycastTarget": False, "color": "#4FD1FFE6"})]))
    marker = frame.add(Node("Player", R((0.5, 0.5), (0.5, 0.5), size=(18, 18))))
    marker.add(label("Arrow", "\u25B2", "text.value", fill()))
    root.comps.append(("UIBRMinimap", {"container": Ref(frame), "uiMap": Ref(picture, "Image"), "uiPlayer": Ref(marker),
                                       "uiCurrentCircle": Ref(current), "uiNextCircle": Ref(next_)}))

    # The drop control while aboard: the button lights up over the drop area; before that a dimmed
    # stand-in says it is coming. "DROP", not "JUMP": the touch controls have a jump button of their own.
    drop = root.add(Node("Drop", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(320, 120), pos=(0, 110)), active=False))
    # On an upright phone right under the zone's banner, which waits under a first match's controls card.
    portrait(drop, R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(320, 120), pos=(0, -526)))
    # A phone held sideways may be shorter than the screens are drawn for: the control sits right on the
    # weapon bar, leaving the middle to the controls card above it.
    sideways(drop, R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(320, 120), pos=(0, 92)))
    hint = drop.add(Node("Hint", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(280, 30)), image("chip", raycast=False)))
    hint.add(label("Text", "PICK YOUR LANDING SPOT", "text.caption", fill()))
    wait = drop.add(Node("Wait", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(220, 64)), image("button.ghost", raycast=False)))
    wait.add(label("Label", "DROP SOON", "text.button", R((0, 0.4), (1, 1))))
    wait.add(label("Hint", "once over the drop area", "text.small", R((0, 0.08), (1, 0.45))))
    jump = drop.add(button("Jump", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(220, 64)), "button.primary", "DROP",
                           "text.play", extra=[("UIGameplayButton", {"action": "Spawn"})]))

    rank = root.add(Node("RankResult", fill(), image("backdrop")))
    rpanel = rank.add(Node("Panel", R((0.5, 0.5), (0.5, 0.5), size=(380, 220)), image("panel.dialog")))
    rpanel.add(label("Title", "YOUR RANK", "text.heading", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 40), pos=(0, -14))))
    rank_text = rpanel.add(label("Rank", "", "text.logo", R((0, 0.3), (1, 0.8))))
    rpanel.add(button("Leave", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(200, 44), pos=(0, 16)), "button.primary",
                      "BACK TO MENU", "text.button.dark", extra=[("UIGameplayButton", {"action": "ExitGame"})]))
    root.comps.append(("UIBRGameplay", {"uiSpawn": Ref(drop), "uiCanSpawn": Ref(jump), "uiRankResult": Ref(rank),
                                        "textRank": Ref(rank_text), "textGameState": Ref(state), "uiGameState": Ref(state_box),
                                        "textAlivePlayers": Ref(alive_text), "textCurrentTimeCount": Ref(time),
                                        "currentTimeCountGage": Ref(gauge_fill, "Image")}))
    return root


def minimap_camera():
    # Looks straight down; a scene places it over its playing field and sets orthographicSize to cover it.
    return Node("BRMiniMapCamera", rotation=[90, 0, 0],
                comps=[("Camera", {"orthographic": True, "orthographicSize": 60, "depth": -10,
                                   "backgroundColor": "#1B2A3A", "nearClipPlane": 0.3, "farClipPlane": 500}),
                       ("BRMiniMapCamera", {})])


def playground():
    sandbox = json.load(open(os.path.join(ROOT, "content/scenes/Sandbox.json")))
    arena = copy.deepcopy(next(o for o in sandbox["objects"] if o.get("name") == "Arena"))
    for part in arena["children"]:
        collider = {"type": "BoxCollider"}
        if part["name"] == "Floor":
            collider["fields"] = {"size": [10, 0.2, 10], "center": [0, -0.1, 0]}
        part["components"].append(collider)
    objects = [
        {"template": "GameCamera"},
        {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "fields": {"intensity": 0.9}}]},
        arena,
        {"template": "Monetization"},
        {"template": "GameInstance", "overrides": {":GameInstance": {"maps": [
            {"mapName": "Playground", "scene": {"sceneName": "Playground"}, "availableGameRules": ["DeathMatch"]}]}}},
        {"name": "Network", "components": [{"type": "GameNetworkManager", "fields": {
            "offlineScene": {"sceneName": "Menu"}, "onlineScene": {"sceneName": "Playground"}}}]},
        {"name": "Gameplay", "components": [{"type": "GameplayManager", "fields": {
            "availableAttributes": OFFERS, "characterSpawnAreas": ["Spawn Area"]}}]},
        {"name": "Spawn Area", "position": [0, 0.5, 0],
         "components": [{"type": "SpawnArea", "fields": {"areaSizeX": 14, "areaSizeZ": 14}}]},
    ]
    for i, (x, z) in enumerate(((-6, -6), (6, -6), (-6, 6), (6, 6))):
        objects.append({"name": "Start %d" % (i + 1), "position": [x, 0.5, z], "components": [{"type": "SimpleStartPoint"}]})
    objects.append({"template": "GameplayHud"})
    objects.append({"template": "MobileControls"})
    return {"settings": sandbox.get("settings", {}), "objects": objects}


def main():
    write("content/templates/ui/KillNotifyEntry.json", template(kill_entry()))
    write("content/templates/ui/GameplayHud.json", template(gameplay_hud()))
    write("content/templates/ui/BattleRoyaleHud.json", template(battle_royale_hud()))
    write("content/templates/BRMiniMapCamera.json", template(minimap_camera()))
    write("content/scenes/Playground.json", playground())


if __name__ == "__main__":
    main()
