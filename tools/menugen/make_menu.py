#!/usr/bin/env python3
"""Writes the menu scene and its entry templates (content/scenes/Menu.json, content/templates/ui/).

The menu is a deep tree of UI elements whose references are paths; writing it by hand invites broken
paths, so it is generated from this description. Colours, fonts and corner radii are not written
here: every element names a style of the shared theme (content/assets/ui/ArenaTheme.json).

Run from the repository root: tools/menugen/make_menu.py
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))


class Node:
    def __init__(self, name, rect=None, comps=None, children=None, active=True, **pose):
        self.name = name
        self.rect = rect
        self.comps = comps or []
        self.children = []
        self.parent = None
        self.active = active
        self.pose = pose
        for c in children or []:
            self.add(c)

    def add(self, child):
        child.parent = self
        self.children.append(child)
        return child

    def path(self, scope_root):
        parts = []
        n = self
        while n is not None and n is not scope_root:
            parts.append(n.name)
            n = n.parent
        if n is None:  # a scene: paths start at a root object's name
            return "/".join(reversed(parts))
        return "/".join(reversed(parts)) if parts else "."


class Ref:
    def __init__(self, node, type_=None):
        self.node = node
        self.type = type_


def resolve(value, scope_root):
    if isinstance(value, Ref):
        p = value.node.path(scope_root)
        return p + (":" + value.type if value.type else "")
    if isinstance(value, list):
        return [resolve(v, scope_root) for v in value]
    if isinstance(value, dict):
        return {k: resolve(v, scope_root) for k, v in value.items()}
    return value


def dump(node, scope_root):
    out = {"name": node.name}
    if not node.active:
        out["active"] = False
    for k in ("position", "rotation", "scale", "tag"):
        if k in node.pose:
            out[k] = node.pose[k]
    comps = []
    if node.rect is not None:
        comps.append({"type": "RectTransform", "fields": node.rect})
    for c in node.comps:
        entry = {"type": c[0]}
        if len(c) > 1 and c[1]:
            entry["fields"] = resolve(c[1], scope_root)
        comps.append(entry)
    if comps:
        out["components"] = comps
    if node.children:
        out["children"] = [dump(c, scope_root) for c in node.children]
    return out


# ------------------------------------------------------------------------------------------ helpers
def R(amin, amax, pivot=(0.5, 0.5), size=(0, 0), pos=(0, 0)):
    return {"anchorMin": list(amin), "anchorMax": list(amax), "pivot": list(pivot), "sizeDelta": list(size),
            "anchoredPosition": list(pos)}


def fill(margin=0):
    return R((0, 0), (1, 1), size=(-2 * margin, -2 * margin))


def themed(style):
    return ("UIThemed", {"style": style})


def image(style, raycast=True, texture=None):
    fields = {}
    if not raycast:
        fields["raycastTarget"] = False
    if texture:
        fields["texture"] = texture
        fields["preserveAspect"] = True
    return [("Image", fields), themed(style)]


def label(name, text, style, rect=None, align="MiddleCenter", wrap=False):
    return Node(name, rect or fill(), [("Text", {"text": text, "alignment": align, "wrap": wrap}), themed(style)])


def button(name, rect, style, text=None, text_style="text.button", extra=None, children=None):
    n = Node(name, rect, image(style) + [("Button", {})] + (extra or []))
    if text is not None:
        n.add(label("Label", text, text_style))
    for c in children or []:
        n.add(c)
    return n


def vlist(name, rect, spacing=8, padding=(0, 0, 0, 0)):
    """A scroll view: viewport (masked) with a content column that fits its entries."""
    view = Node(name, rect, [("Image", {"color": "#00000000"}), ("RectMask", {})])
    content = view.add(Node("Content", R((0, 1), (1, 1), pivot=(0.5, 1)),
                            [("LayoutGroup", {"spacing": spacing, "padding": list(padding), "fitContent": True})]))
    view.comps.append(("ScrollRect", {"content": Ref(content), "viewport": Ref(view)}))
    return view, content


def hrow(name, rect, spacing=8):
    return Node(name, rect, [("LayoutGroup", {"direction": "Horizontal", "spacing": spacing})])


def sized(node, w=None, h=None):
    node.rect = R((0, 1), (0, 1), pivot=(0, 1), size=(w or 0, h or 0))
    return node


def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


# ---------------------------------------------------------------------------------------- templates
def template(root):
    return dump(root, root)


def shop_entry():
    root = Node("ShopEntry", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 104)), image("card"))
    icon_box = root.add(Node("IconBox", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(76, 76), pos=(12, 0)),
                             image("card.icon", raycast=False)))
    icon = icon_box.add(Node("Icon", fill(6), [("Image", {"raycastTarget": False, "preserveAspect": True})]))
    title = root.add(label("Title", "", "text.heading", R((0, 1), (1, 1), pivot=(0, 1), size=(-216, 26), pos=(100, -10)),
                           align="MiddleLeft"))
    desc = root.add(label("Description", "", "text.body", R((0, 0), (1, 1), pivot=(0, 1), size=(-216, -46), pos=(100, -38)),
                          align="UpperLeft", wrap=True))
    owned = root.add(Node("Owned", R((1, 1), (1, 1), pivot=(1, 1), size=(64, 20), pos=(-12, -10)),
                          image("badge.owned", raycast=False), [label("Label", "OWNED", "text.badge")]))
    locked = root.add(Node("Locked", R((1, 1), (1, 1), pivot=(1, 1), size=(64, 20), pos=(-12, -10)),
                           image("badge.lock", raycast=False), [label("Label", "LOCKED", "text.badge")]))
    # The bottom row grows to the left and closes up around what is hidden: the try/equip pair for
    # products one cannot wear, the second price for products sold in one currency only.
    row = root.add(Node("Buttons", R((1, 0), (1, 0), pivot=(1, 0), size=(0, 36), pos=(-12, 12)),
                        [("LayoutGroup", {"direction": "Horizontal", "spacing": 8, "fitContent": True})]))
    actions = row.add(sized(Node("Actions"), 96, 36))
    gem = row.add(sized(button("BuyGem", fill(), "button.buy"), 84, 36))
    gem_price = gem.add(label("Price", "", "text.button"))
    gem.comps.append(("UIPurchaseButton", {"textPrice": Ref(gem_price), "currencyId": "GEM"}))
    buy = row.add(sized(button("Buy", fill(), "button.buy"), 104, 36))
    price = buy.add(label("Price", "", "text.button"))
    buy.comps.append(("UIPurchaseButton", {"textPrice": Ref(price)}))
    equip = actions.add(button("Equip", fill(), "button.secondary", "EQUIP"))
    try_ = actions.add(button("Try", fill(), "button.ghost", "TRY ON"))
    entry_fields = {"textTitle": Ref(title), "textDescription": Ref(desc), "iconImage": Ref(icon)}
    root.comps.insert(0, ("UIInGameProductData", entry_fields))
    root.comps.append(("UIProductOwningActivatator", {"uiProductData": Ref(root),
                                                      "activatingWhileOwningObjects": [Ref(owned)],
                                                      "activatingWhileNotOwningObjects": []}))
    root.comps.append(("UIItemUnlockActivatator", {"uiProductData": Ref(root),
                                                   "activatingWhileUnlockObjects": [Ref(equip)],
                                                   "activatingWhileNotUnlockObjects": [Ref(try_), Ref(locked)]}))
    root.comps.append(("UIProductKindActivatator", {"uiProductData": Ref(root), "activatingForWearables": [Ref(actions)]}))
    equip.comps.append(("UIEquipButton", {"uiProductData": Ref(root)}))
    try_.comps.append(("UITryButton", {"uiProductData": Ref(root)}))
    return root


def divider():
    root = Node("ShopDivider", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 34)))
    root.add(label("Text", "", "text.divider", R((0, 0), (1, 1), size=(-8, 0), pos=(4, -4)), align="LowerLeft"))
    root.add(Node("Line", R((0, 0), (1, 0), pivot=(0.5, 0), size=(0, 2)), image("fill", raycast=False)))
    return root


def select_entry(kind):
    component, button_field, label_field = (
        ("UIWeaponSelectEntry", "selectWeaponButton", "textSelectWeaponButton") if kind == "weapon" else
        ("UICustomEquipmentEntry", "selectButton", "textSelectButton"))
    root = Node("WeaponEntry" if kind == "weapon" else "EquipmentEntry",
                R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 84)), image("card"))
    icon_box = root.add(Node("IconBox", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(60, 60), pos=(12, 0)),
                             image("card.icon", raycast=False)))
    icon = icon_box.add(Node("Icon", fill(5), [("Image", {"raycastTarget": False, "preserveAspect": True})]))
    title = root.add(label("Title", "", "text.heading", R((0, 1), (1, 1), pivot=(0, 1), size=(-214, 26), pos=(84, -10)),
                           align="MiddleLeft"))
    desc = root.add(label("Description", "", "text.body", R((0, 0), (1, 1), pivot=(0, 1), size=(-214, -42), pos=(84, -36)),
                          align="UpperLeft", wrap=True))
    sel = root.add(button("Select", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(110, 40), pos=(-12, 0)), "button.secondary"))
    sel_label = sel.add(label("Label", "Select", "text.button"))
    root.comps.insert(0, (component, {"textTitle": Ref(title), "textDescription": Ref(desc), "iconImage": Ref(icon),
                                      button_field: Ref(sel), label_field: Ref(sel_label)}))
    return root


def reward_currency():
    """One currency of a match reward: the amount won and the currency's name."""
    root = Node("RewardCurrency", R((0, 1), (0, 1), pivot=(0, 1), size=(132, 96)), image("card"))
    amount = root.add(label("Amount", "", "text.title", R((0, 0), (1, 1), size=(-12, -12)), wrap=True))
    root.comps.insert(0, ("UIInGameCurrency", {"textCurrencyAmount": Ref(amount), "displayFormat": "+{0}\n{1}",
                                               "currency": {"id": "GOLD", "amount": 0}}))
    return root


def reward_item():
    """One item of a match reward: its icon and title."""
    root = Node("RewardItem", R((0, 1), (0, 1), pivot=(0, 1), size=(132, 96)), image("card"))
    icon_box = root.add(Node("IconBox", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(52, 52), pos=(0, -8)),
                             image("card.icon", raycast=False)))
    icon = icon_box.add(Node("Icon", fill(4), [("Image", {"raycastTarget": False, "preserveAspect": True})]))
    title = root.add(label("Title", "", "text.caption", R((0, 0), (1, 0), pivot=(0.5, 0), size=(-12, 28), pos=(0, 6))))
    root.comps.insert(0, ("UIProductData", {"textTitle": Ref(title), "iconImage": Ref(icon)}))
    return root


# -------------------------------------------------------------------------------------------- scene
SHOP_PRODUCTS = ["Knight", "Ranger", "Brute", "Ninja",
                 "HeadBare", "HeadHelmet", "HeadCap", "HeadCrown", "HeadMask",
                 "Rifle", "Shotgun", "Sniper", "Carbine", "Pistol", "Blaster", "Sword", "Launcher",
                 "Cape", "Wings", "Backpack", "Jetpack", "Belt", "Bandolier",
                 "StarterPack", "MegaPack"]
FILTERS = [("ALL", ""), ("HEROES", "Characters"), ("HEADS", "Heads"), ("WEAPONS", "Weapons"),
           ("GEAR", "Equipment"), ("PACKS", "Packages")]
WEAPON_SLOTS = [("PRIMARY", 0), ("SIDEARM", 1), ("MELEE", 2), ("HEAVY", 3)]
GEAR_SLOTS = [("BACK", 0), ("PACK", 1), ("BELT", 2)]
BONUSES = [("Laser", "LASER SIGHT", "Aim line on every shot"), ("Scope", "SCOPE", "See further while aiming"),
           ("Health", "HEALTH", "More hit points"), ("Speed", "SPEED", "Run faster")]


def currency_chip(name, currency, coin_style, pos):
    chip = Node(name, R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(132, 36), pos=pos), image("chip"))
    chip.add(Node("Coin", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(18, 18), pos=(10, 0)), image(coin_style, raycast=False)))
    amount = chip.add(label("Amount", "", "text.value", R((0, 0), (1, 1), size=(-48, 0), pos=(12, 0)), align="MiddleLeft"))
    chip.comps += [("UIInGameCurrency", {"textCurrencyAmount": Ref(amount), "displayFormat": "{0}",
                                         "currency": {"id": currency, "amount": 0}}),
                   ("UISavedInGameCurrency", {"currencyId": currency})]
    return chip


def modal(name, size, portrait_size=None):
    """A screen over everything: a dimmed backdrop that takes the pointer and a dialog panel."""
    root = Node(name, fill(), image("backdrop"), active=True)
    panel = root.add(Node("Panel", R((0.5, 0.5), (0.5, 0.5), size=size), image("panel.dialog")))
    if portrait_size:
        panel.comps.append(("UIOrientationLayout", {"portrait": R((0.5, 0.5), (0.5, 0.5), size=portrait_size)}))
    return root, panel


def scene():
    roots = []
    # The backdrop camera clears the whole screen; the preview camera draws the stage into the part of
    # the screen the panels leave free (left in landscape, top in portrait).
    roots.append(Node("Backdrop Camera", comps=[("Camera", {"backgroundColor": "#101726", "depth": -1,
                                                          "cullingMask": 0})]))
    camera = Node("Main Camera", tag="MainCamera", position=[0, 1.55, -5.6], rotation=[9, 0, 0])
    camera.comps = [("Camera", {"backgroundColor": "#101726", "fieldOfView": 38, "depth": 0,
                                "rect": [0, 0, 0.62, 0.91]}),
                    ("UIOrientationLayout", {"portraitViewport": [0, 0.51, 1, 0.44]})]
    roots.append(camera)
    roots.append(Node("Sun", rotation=[45, -35, 0], comps=[("Light", {"intensity": 1.0})]))

    stage = Node("Stage", position=[0, 0, 0])
    stage.add(Node("Platform", position=[0, -0.05, 0], scale=[2.4, 0.1, 2.4],
                   comps=[("MeshRenderer", {"primitive": "Cylinder", "materials": [{"color": "#2A3558"}]})]))
    stage.add(Node("Rim", position=[0, -0.08, 0], scale=[2.7, 0.06, 2.7],
                   comps=[("MeshRenderer", {"primitive": "Cylinder", "materials": [{"color": "#FFB020"}]})]))


    mount = stage.add(Node("PreviewMount", position=[0, 0, 0], rotation=[0, 155, 0]))
    roots.append(stage)

    roots.append(Node("Monetization", comps=[]))
    roots[-1].template = "Monetization"
    roots.append(Node("GameInstance", comps=[]))
    roots[-1].template = "GameInstance"
    roots.append(Node("Audio", comps=[("AudioManager", {})]))

    canvas = Node("Canvas", comps=[("Canvas", {"referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}),
                                   ("RectTransform", {})])
    roots.append(canvas)

    # The preview's swipe area lies under everything else, so panels keep their pointer.
    swipe = canvas.add(Node("PreviewSwipe", fill(), [("Image", {"color": "#00000000"}), ("UISwipeDetector", {})]))
    mount.comps.append(("RotateCharacterSwipe", {"RotateForce": 2.5, "swipeDetector": Ref(swipe)}))

    # ---- top bar
    bar = canvas.add(Node("TopBar", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 64)), image("panel.bar")))
    bar.add(label("Logo", "ARENA", "text.logo", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(140, 48), pos=(20, 0)),
                  align="MiddleLeft"))
    name_field = bar.add(Node("Name", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(230, 40), pos=(160, 0)),
                              image("field")))
    name_text = name_field.add(label("Text", "", "text.field", R((0, 0), (1, 1), size=(-24, 0)), align="MiddleLeft"))
    name_hint = name_field.add(label("Placeholder", "Your name", "text.placeholder",
                                     R((0, 0), (1, 1), size=(-24, 0)), align="MiddleLeft"))
    name_field.comps.append(("InputField", {"characterLimit": 16, "textComponent": Ref(name_text),
                                            "placeholder": Ref(name_hint)}))
    name_field.comps.append(("UIOrientationLayout", {"portrait": R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(170, 40), pos=(150, 0))}))
    gold = bar.add(currency_chip("Gold", "GOLD", "coin.gold", (-132, 0)))
    gems = bar.add(currency_chip("Gems", "GEM", "coin.gem", (-272, 0)))
    gems.comps.append(("UIOrientationLayout", {"portrait": R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(100, 36), pos=(-222, 0))}))
    gold.comps.append(("UIOrientationLayout", {"portrait": R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(112, 36), pos=(-104, 0))}))
    settings_button = bar.add(button("SettingsButton", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(44, 44), pos=(-76, 0)),
                                     "button.round", "\u2699", "text.heading"))
    free = bar.add(button("FreeGold", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(44, 44), pos=(-24, 0)), "button.ad",
                          "\u25B6", "text.button", extra=[("UIWatchAdsButton", {"buttonType": "RewardCurrency"}),
                                                        ("UIAdRewardFeedback", {"messageFinished": "Thanks for watching!"})]))
    settings_button.comps.append(("UIOrientationLayout", {"portrait": R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(40, 40), pos=(-56, 0))}))
    free.comps.append(("UIOrientationLayout", {"portrait": R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(40, 40), pos=(-12, 0))}))

    # ---- preview controls: the character's name and steppers around the stage
    preview = canvas.add(Node("Preview", R((0, 0), (0, 1), pivot=(0, 0.5), size=(780, -64), pos=(0, -32))))
    preview.comps.append(("UIOrientationLayout", {"portrait": R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 560), pos=(0, -64))}))
    char_row = preview.add(Node("CharacterRow", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(440, 64), pos=(0, -14))))
    back_char = char_row.add(button("Back", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(52, 52)), "button.round", "\u25C0",
                                    "text.heading", extra=[("UIMainMenuButton", {"action": "BackCharacter"})]))
    next_char = char_row.add(button("Next", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(52, 52)), "button.round", "\u25B6",
                                    "text.heading", extra=[("UIMainMenuButton", {"action": "NextCharacter"})]))
    char_title = char_row.add(label("Title", "", "text.title", R((0, 0.5), (1, 1), size=(-120, 0))))
    char_count = char_row.add(label("Count", "", "text.caption", R((0, 0), (1, 0.5), size=(-120, 0))))
    head_row = preview.add(Node("HeadRow", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(360, 52), pos=(0, 112))))
    head_row.comps.append(("UIOrientationLayout", {"portrait": R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(360, 52), pos=(0, 6))}))
    head_row.add(button("Back", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(44, 44)), "button.round", "\u25C0", "text.button",
                        extra=[("UIMainMenuButton", {"action": "BackHead"})]))
    head_row.add(button("Next", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(44, 44)), "button.round", "\u25B6", "text.button",
                        extra=[("UIMainMenuButton", {"action": "NextHead"})]))
    head_box = head_row.add(Node("Box", R((0, 0), (1, 1), size=(-104, 0)), image("chip", raycast=False)))
    head_title = head_box.add(label("Title", "", "text.heading", R((0, 0.42), (1, 1), size=(-10, 0))))
    head_count = head_box.add(label("Count", "", "text.small", R((0, 0), (1, 0.45), size=(-10, 0))))
    hint = preview.add(label("Hint", "Swipe to turn", "text.small", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(200, 18), pos=(0, 92))))
    hint.comps.append(("UIOrientationLayout", {"portrait": R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(200, 18), pos=(0, 62))}))

    # ---- right panel: loadout and shop tabs
    side = canvas.add(Node("Side", R((1, 0), (1, 1), pivot=(1, 0.5), size=(470, -64 - 16 - 96 - 12), pos=(-16, 10)), image("panel")))
    side.comps.append(("UIOrientationLayout", {"portrait": R((0, 0), (1, 0), pivot=(0.5, 0), size=(-24, 520), pos=(0, 108))}))
    tabs_row = side.add(Node("Tabs", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-24, 44), pos=(0, -12))))
    loadout_tab = tabs_row.add(button("LoadoutTab", R((0, 0), (0.333, 1), size=(-6, 0)), "tab", "LOADOUT"))
    shop_tab = tabs_row.add(button("ShopTab", R((0.333, 0), (0.666, 1), size=(-6, 0)), "tab", "SHOP"))
    boost_tab = tabs_row.add(button("BoostTab", R((0.666, 0), (1, 1), size=(-6, 0)), "tab", "BOOSTS"))

    body = R((0, 0), (1, 1), pivot=(0.5, 1), size=(-24, -80), pos=(0, -68))

    # Loadout: slot chips, then the list of the chosen slot.
    loadout = side.add(Node("Loadout", body, [("UIBase", {})]))
    chips = loadout.add(Node("Slots", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 76))))
    weapon_view, weapon_content = vlist("WeaponList", R((0, 0), (1, 1), pivot=(0.5, 1), size=(0, -86), pos=(0, -86)))
    equip_view, equip_content = vlist("EquipmentList", R((0, 0), (1, 1), pivot=(0.5, 1), size=(0, -86), pos=(0, -86)))
    loadout.add(weapon_view)
    loadout.add(equip_view)
    weapon_view.comps.append(("UIWeaponSelectList", {"equipPosition": 0, "entryTemplate": "WeaponEntry",
                                                     "container": Ref(weapon_content)}))
    equip_view.comps.append(("UICustomEquipmentList", {"containerIndex": 0, "entryTemplate": "EquipmentEntry",
                                                       "container": Ref(equip_content), "hideOnAwake": True}))
    slot_tabs = []
    for row, slots, is_gear in ((0, WEAPON_SLOTS, False), (1, GEAR_SLOTS, True)):
        n = len(WEAPON_SLOTS)
        for i, (text, position) in enumerate(slots):
            chip = chips.add(button(("Gear" if is_gear else "Weapon") + text.title(),
                                    R((i / n, 1 - (row + 1) / 2), ((i + 1) / n, 1 - row / 2), size=(-6, -6)),
                                    "chip.filter", text, "text.caption",
                                    extra=[("UILoadoutSlotButton", {"weaponList": Ref(weapon_view),
                                                                    "equipmentList": Ref(equip_view),
                                                                    "equipment": is_gear, "position": position})]))
            slot_tabs.append({"button": Ref(chip)})
    chips.comps.append(("UITabGroup", {"tabs": slot_tabs, "normalStyle": "chip.filter",
                                       "selectedStyle": "chip.filter.selected"}))

    # Shop: filter chips, then one list of every product under category dividers.
    shop = side.add(Node("Shop", body, [("UIBase", {"hideOnAwake": True})]))
    filters = shop.add(Node("Filters", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 34))))
    shop_view, shop_content = vlist("Products", R((0, 0), (1, 1), pivot=(0.5, 1), size=(0, -44), pos=(0, -44)))
    shop.add(shop_view)
    shop_view.comps.append(("UIProductList", {"products": SHOP_PRODUCTS, "entryTemplate": "ShopEntry",
                                              "DividerTemplate": "ShopDivider", "container": Ref(shop_content),
                                              "mergeDividers": True}))
    filters.comps.append(("UIProductFilter", {"uiProductList": Ref(shop_view), "hideEmptyDividers": True}))
    filter_tabs = []
    for i, (text, category) in enumerate(FILTERS):
        chip = filters.add(button("Filter" + text.title(), R((i / len(FILTERS), 0), ((i + 1) / len(FILTERS), 1), size=(-6, 0)),
                                  "chip.filter", text, "text.caption",
                                  extra=[("UIFilterButton", {"filter": Ref(filters), "category": category})]))
        filter_tabs.append({"button": Ref(chip)})
    filters.comps.append(("UITabGroup", {"tabs": filter_tabs, "normalStyle": "chip.filter",
                                         "selectedStyle": "chip.filter.selected"}))
    shop.comps.append(("UIFilterUnlockItemList", {"uiProductList": Ref(shop_view)}))

    # Boosts: the four timed bonuses, each bought with gold or for a watched ad.
    boosts = side.add(Node("Boosts", body, [("UIBase", {"hideOnAwake": True})]))
    boosts.add(label("Intro", "Boosts last for a while and count down even in the menu.", "text.body",
                     R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 36)), align="MiddleLeft", wrap=True))
    timer_refs = {}
    for i, (kind, title, desc) in enumerate(BONUSES):
        row = boosts.add(Node(kind, R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 84), pos=(0, -44 - i * 92)), image("card")))
        row.add(label("Title", title, "text.heading", R((0, 1), (1, 1), pivot=(0, 1), size=(-250, 26), pos=(14, -10)), align="MiddleLeft"))
        row.add(label("Description", desc, "text.body", R((0, 0), (1, 1), pivot=(0, 1), size=(-250, -40), pos=(14, -38)),
                      align="UpperLeft", wrap=True))
        timer = row.add(label("Time", "00:00", "text.timer", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(64, 30), pos=(-176, 0))))
        timer_refs[kind] = Ref(timer)
        row.add(button("BuyGold", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(80, 40), pos=(-92, 0)), "button.buy", "100G",
                       extra=[("BonusButton", {"BonusType": kind, "TimeToAdd": 600, "PriceInGold": 100})]))
        ad = row.add(button("WatchAd", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(72, 40), pos=(-12, 0)), "button.ad",
                            "\u25B6 AD", extra=[("UIWatchAdsButton", {"buttonType": "Custom", "adsPlacement": "video"}),
                                              ("UIAdRewardFeedback", {"messageFinished": title + " time added."})]))
        reward = ad.add(Node("Reward", comps=[("BonusButton", {"BonusType": kind, "adToUnlock": True, "TimeToAdd": 300})]))
        ad.comps.append(("UIBonusAdReward", {"bonusButton": Ref(reward)}))
    camera.comps.append(("BonusTextHolder", {"LaserBonusText": timer_refs["Laser"], "ScopeBonusText": timer_refs["Scope"],
                                             "HealthBonusText": timer_refs["Health"], "SpeedBonusText": timer_refs["Speed"]}))

    tabs_row.comps.append(("UITabGroup", {"tabs": [{"button": Ref(loadout_tab), "screen": Ref(loadout)},
                                                   {"button": Ref(shop_tab), "screen": Ref(shop)},
                                                   {"button": Ref(boost_tab), "screen": Ref(boosts)}]}))

    # ---- play
    play = canvas.add(Node("Play", R((1, 0), (1, 0), pivot=(1, 0), size=(470, 84), pos=(-16, 16))))
    play.comps.append(("UIOrientationLayout", {"portrait": R((0, 0), (1, 0), pivot=(0.5, 0), size=(-24, 84), pos=(0, 14))}))
    message = Node("MessageDialog", fill(), image("backdrop"))
    # The offline map picker sits over the PLAY button: it names the map and the mode it is played in.
    map_row = play.add(Node("Map", R((0, 1), (0.6, 1), pivot=(0.5, 0), size=(-6, 44), pos=(0, 8)), image("chip", raycast=False)))
    prev_map = map_row.add(button("Back", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(38, 38), pos=(3, 0)), "button.round",
                                  "\u25C0", "text.button"))
    next_map = map_row.add(button("Next", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(38, 38), pos=(-3, 0)), "button.round",
                                  "\u25B6", "text.button"))
    map_title = map_row.add(label("Title", "", "text.caption", R((0, 0), (1, 1), size=(-90, 0))))
    offline = play.add(button("PlayOffline", R((0, 0), (0.6, 1), size=(-6, 0)), "button.primary", "PLAY", "text.play",
                              extra=[("UIPlayButton", {"entry": "Offline", "messageDialog": Ref(message, "UIMessageDialog"),
                                                       "previousMapButton": Ref(prev_map, "Button"),
                                                       "nextMapButton": Ref(next_map, "Button"),
                                                       "textMapName": Ref(map_title, "Text")})]))
    offline.add(label("Sub", "OFFLINE VS BOTS", "text.badge", R((0, 0), (1, 0), pivot=(0.5, 0), size=(0, 18), pos=(0, 6))))
    offline.children[0].rect = R((0, 0.3), (1, 1))
    play.add(button("PlayOnline", R((0.6, 0), (1, 1), size=(-6, 0)), "button.secondary", "ONLINE", "text.heading",
                    extra=[("UIPlayButton", {"entry": "Lobby", "lobbyScene": "Lobby",
                                             "messageDialog": Ref(message, "UIMessageDialog")})]))

    # ---- the last match's result: opened by the reward handler when a match ended with a reward
    result, rp = modal("LastMatchResult", (520, 360), (660, 440))
    result.active = False
    rp.add(label("Title", "MATCH OVER", "text.title", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 48), pos=(0, -12))))
    rp.add(label("RankLabel", "YOUR RANK", "text.caption", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 22), pos=(0, -62))))
    rank = rp.add(label("Rank", "", "text.logo", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(160, 56), pos=(0, -84))))
    rewards = rp.add(Node("Rewards", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(0, 96), pos=(0, -148)),
                          [("LayoutGroup", {"direction": "Horizontal", "spacing": 10, "fitContent": True,
                                            "controlChildWidth": False})]))
    rp.add(button("Continue", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(200, 48), pos=(0, 18)), "button.primary",
                  "CONTINUE", "text.button.dark",
                  extra=[("UIShowButton", {"target": Ref(result, "UILastMatchResult"), "action": "Hide"})]))
    result.comps.append(("UILastMatchResult", {"uiCurrencyTemplate": "RewardCurrency", "uiProductTemplate": "RewardItem",
                                               "container": Ref(rewards), "textRank": Ref(rank)}))

    # ---- modal screens
    settings, sp = modal("Settings", (460, 380), (600, 420))
    settings.comps.append(("UIBase", {"hideOnAwake": True}))
    sp.add(label("Title", "SETTINGS", "text.title", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 48), pos=(0, -12))))
    for i, (group, text) in enumerate((("Master", "MASTER"), ("Bgm", "MUSIC"), ("Sfx", "EFFECTS"), ("Ambient", "AMBIENT"))):
        row = sp.add(Node(group, R((0, 1), (1, 1), pivot=(0.5, 1), size=(-40, 52), pos=(0, -72 - i * 60))))
        row.add(label("Label", text, "text.caption", R((0, 0), (0, 1), pivot=(0, 0.5), size=(110, 0)), align="MiddleLeft"))
        toggle = row.add(Node("Toggle", R((0, 0.5), (0, 0.5), pivot=(0, 0.5), size=(32, 32), pos=(116, 0)), image("check.box")))
        check = toggle.add(Node("Check", fill(7), image("check.mark", raycast=False)))
        toggle.comps += [("Toggle", {"graphic": Ref(check)}), ("AudioToggle", {"type": group})]
        slider = row.add(Node("Slider", R((0, 0.5), (1, 0.5), pivot=(0, 0.5), size=(-176, 12), pos=(166, 0)), image("track")))
        fill_area = slider.add(Node("Fill Area", fill()))
        fill_bar = fill_area.add(Node("Fill", fill(), image("fill", raycast=False)))
        handle_area = slider.add(Node("Handle Area", fill()))
        handle = handle_area.add(Node("Handle", R((0, 0.5), (0, 0.5), size=(22, 22)), image("knob", raycast=False)))
        slider.comps += [("Slider", {"fillRect": Ref(fill_bar), "handleRect": Ref(handle), "value": 1}),
                         ("AudioSlider", {"type": group})]
    sp.add(button("Controls", R((0.5, 0), (0.5, 0), pivot=(1, 0), size=(190, 48), pos=(-6, 18)), "button.secondary",
                  "TOUCH CONTROLS", extra=[("UIPlayButton", {"entry": "Screen", "screenScene": "ControlsLayout",
                                                             "messageDialog": Ref(message, "UIMessageDialog")})]))
    sp.add(button("Close", R((0.5, 0), (0.5, 0), pivot=(0, 0), size=(190, 48), pos=(6, 18)), "button.primary", "DONE",
                  "text.button.dark", extra=[("UIShowButton", {"target": Ref(settings, "UIBase"), "action": "Hide"})]))
    settings_button.comps.append(("UIShowButton", {"target": Ref(settings, "UIBase"), "action": "Show"}))
    canvas.add(settings)

    purchase, pp = modal("PurchaseDialog", (440, 300), (600, 360))
    p_icon_box = pp.add(Node("IconBox", R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(72, 72), pos=(0, -18)), image("card.icon", raycast=False)))
    p_icon = p_icon_box.add(Node("Icon", fill(6), [("Image", {"raycastTarget": False, "preserveAspect": True})]))
    p_title = pp.add(label("Title", "", "text.title", R((0, 1), (1, 1), pivot=(0.5, 1), size=(-40, 40), pos=(0, -96))))
    p_text = pp.add(label("Message", "", "text.body", R((0, 0), (1, 1), pivot=(0.5, 1), size=(-48, -216), pos=(0, -140)),
                          align="UpperCenter", wrap=True))
    p_buy = pp.add(button("Confirm", R((0.5, 0), (0.5, 0), pivot=(1, 0), size=(170, 48), pos=(-6, 18)), "button.buy", "BUY"))
    p_cancel = pp.add(button("Cancel", R((0.5, 0), (0.5, 0), pivot=(0, 0), size=(170, 48), pos=(6, 18)), "button.ghost", "CANCEL"))
    purchase.comps.append(("UIPurchaseDialog", {"hideOnAwake": True, "textTitle": Ref(p_title), "textMessage": Ref(p_text),
                                                "iconImage": Ref(p_icon), "confirmButton": Ref(p_buy),
                                                "cancelButton": Ref(p_cancel),
                                                "messageDialog": Ref(message, "UIMessageDialog")}))
    canvas.add(purchase)
    canvas.add(result)

    mp = message.add(Node("Panel", R((0.5, 0.5), (0.5, 0.5), size=(460, 220)), image("panel.dialog")))
    mp.comps.append(("UIOrientationLayout", {"portrait": R((0.5, 0.5), (0.5, 0.5), size=(620, 300))}))
    m_text = mp.add(label("Message", "", "text.heading", R((0, 0), (1, 1), size=(-48, -96), pos=(0, 30)), wrap=True))
    mp.add(button("Ok", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(180, 48), pos=(0, 18)), "button.primary", "OK",
                  "text.button.dark", extra=[("UIShowButton", {"target": Ref(message, "UIMessageDialog"), "action": "Hide"})]))
    message.comps.append(("UIMessageDialog", {"hideOnAwake": True, "textMessage": Ref(m_text), "moveToLastSiblingOnShow": True}))
    canvas.add(message)

    menu = Node("MainMenu", comps=[("UIMainMenu", {"CharacterTitleText": Ref(char_title), "HeadTitleText": Ref(head_title),
                                                   "textSelectCharacter": Ref(char_count), "textSelectHead": Ref(head_count),
                                                   "inputName": Ref(name_field), "characterModelTransform": Ref(mount),
                                                   "previewState": "Idle"})])
    roots.append(menu)
    roots.append(Node("MatchRewardHandler", comps=[("MatchRewardHandler", {"uiLastMatchResult": Ref(result)})]))

    objects = []
    for r in roots:
        d = dump(r, None)
        if getattr(r, "template", None):
            d = {"template": r.template}
        objects.append(d)
    physics = {"fixedTimestep": 0.02, "ignoredLayerPairs": [{"layerA": 4, "layerB": 4}, {"layerA": 8, "layerB": 8}]}
    return {"settings": {"PhysicsSettings": physics}, "objects": objects}


def main():
    write("content/templates/ui/ShopEntry.json", template(shop_entry()))
    write("content/templates/ui/ShopDivider.json", template(divider()))
    write("content/templates/ui/WeaponEntry.json", template(select_entry("weapon")))
    write("content/templates/ui/EquipmentEntry.json", template(select_entry("equipment")))
    write("content/templates/ui/RewardCurrency.json", template(reward_currency()))
    write("content/templates/ui/RewardItem.json", template(reward_item()))
    write("content/scenes/Menu.json", scene())


if __name__ == "__main__":
    main()
