"""The first-match controls help of the match screen (UIControlsHelp), and the button that opens it again.

The keys are the input manager's desktop bindings; the touch page names the touch controls' sticks and
buttons (content/templates/controls/MobileControls.json).
"""
from make_menu import Node, R, Ref, button, image, label

KEYS = [("W A S D", "Move (or the arrow keys)"), ("MOUSE", "Aim where the pointer is"),
        ("LEFT CLICK", "Fire (hold)"), ("R", "Reload"), ("SPACE", "Jump"), ("LEFT SHIFT", "Dash"),
        ("WHEEL", "Camera distance"), ("WEAPON BAR", "Click a weapon to hold it")]
TOUCH = [("LEFT STICK", "Move"), ("RIGHT STICK", "Aim, and fire while pushed"), ("JUMP", "Jump"),
         ("DOUBLE ARROW", "Dash"), ("ROUND ARROW", "Reload"), ("WEAPON BAR", "Tap a weapon to hold it")]
ROW = 28
TITLE = 50  # the heading above the rows
FOOT = 60  # GOT IT under them


def height(rows):
    """The card's height with `rows` rows at their tightest."""
    return TITLE + ROW * rows + FOOT


def page(name, rows):
    # The page fills the card between its heading and GOT IT, and each row keeps an equal share of it,
    # so one card fits either page and a card sized for the touch rows alone packs them tight.
    p = Node(name, R((0, 0), (1, 1), size=(-28, -(TITLE + FOOT)), pos=(0, (FOOT - TITLE) / 2)))
    for i, (key, action) in enumerate(rows):
        middle = 1 - (i + 0.5) / len(rows)
        row = p.add(Node("Row%d" % (i + 1), R((0, middle), (1, middle), size=(0, ROW - 4))))
        chip = row.add(Node("Key", R((0, 0), (0.4, 1), size=(-6, 0), pos=(-3, 0)), image("chip", raycast=False)))
        chip.add(label("Text", key, "text.caption"))
        row.add(label("Action", action, "text.body", R((0.4, 0), (1, 1), size=(-8, 0), pos=(4, 0)), align="MiddleLeft"))
    return p


def add_controls_help(root, portrait, sideways):
    """Adds the help card to the match screen `root`; answers the card so the caller can order it."""
    # Tall enough for either page: a desktop window may be upright too.
    tall = height(max(len(KEYS), len(TOUCH)))
    card = Node("ControlsHelp", R((1, 0.5), (1, 0.5), pivot=(1, 0.5), size=(340, tall), pos=(-16, -100)),
                image("panel.dialog"))
    # An upright phone has the ranking, the kill feed and the minimap across its top: the card waits
    # below them, above the touch controls it explains.
    portrait(card, R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(440, tall), pos=(0, -470)))
    # A phone held sideways has its sticks and buttons in both lower corners and is often shorter than
    # the screens are drawn for: the card shows the touch rows alone, in the middle under the match
    # status and above the battle royale's drop control.
    sideways(card, R((0.5, 1), (0.5, 1), pivot=(0.5, 1), size=(340, height(len(TOUCH))), pos=(0, -134)))
    card.add(label("Title", "CONTROLS", "text.heading", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 36), pos=(0, -8))))
    keys = card.add(page("Keys", KEYS))
    touch = card.add(page("Touch", TOUCH))
    close = card.add(button("Close", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(160, 42), pos=(0, 12)), "button.primary",
                            "GOT IT", "text.button.dark"))
    card.comps.append(("UIControlsHelp", {"keysPage": Ref(keys), "touchPage": Ref(touch)}))
    close.comps.append(("UIShowButton", {"target": Ref(card, "UIControlsHelp"), "action": "Hide"}))
    # The way back to it: a round button beside the match screen's leave button.
    again = root.add(button("Help", R((1, 1), (1, 1), pivot=(1, 1), size=(40, 40), pos=(-332, -16)), "button.round",
                            "?", "text.heading",
                            extra=[("UIShowButton", {"target": Ref(card, "UIControlsHelp"), "action": "Show"})]))
    portrait(again, R((1, 1), (1, 1), pivot=(1, 1), size=(40, 40), pos=(-60, -80)))
    root.add(card)
    return card
