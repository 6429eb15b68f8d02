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


SIDE_TOP = 46  # sideways, the heading and GOT IT share the top line
SIDE_BOTTOM = 8
SIDE_ROW = 26


def page(name, rows, sideways):
    # The page fills the card between its heading and GOT IT, and each row keeps an equal share of it,
    # so one card fits either page and a card sized for the touch rows alone packs them tight.
    p = Node(name, R((0, 0), (1, 1), size=(-28, -(TITLE + FOOT)), pos=(0, (FOOT - TITLE) / 2)))
    sideways(p, R((0, 0), (1, 1), size=(-28, -(SIDE_TOP + SIDE_BOTTOM)), pos=(0, (SIDE_BOTTOM - SIDE_TOP) / 2)))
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
    # The middle of the screen is the player's own fighter, whom the bots may already be after: the card
    # keeps clear of it. An upright phone has room above the fighter only where the ranking and the kill
    # feed stand, so the card covers those (right of the clock and the team chips) while it is read.
    portrait(card, R((1, 1), (1, 1), pivot=(1, 1), size=(328, tall), pos=(-12, -124)))
    # A phone held sideways has its sticks and buttons in both lower corners and is often shorter than
    # the screens are drawn for (a wide phone's screen is about 630 units high): the card shows the
    # touch rows alone with GOT IT beside its heading, right above the move stick and under the player
    # panel, beside a battle royale's minimap (whose screen is drawn over this one), over the kill feed
    # while it is read.
    side_height = SIDE_TOP + SIDE_ROW * len(TOUCH) + SIDE_BOTTOM
    sideways(card, R((0, 0), (0, 0), pivot=(0, 0), size=(320, side_height), pos=(184, 300)))
    title = card.add(label("Title", "CONTROLS", "text.heading", R((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 36), pos=(0, -8))))
    sideways(title, R((0, 1), (1, 1), pivot=(0, 1), size=(-160, 36), pos=(16, -6)))
    keys = card.add(page("Keys", KEYS, sideways))
    touch = card.add(page("Touch", TOUCH, sideways))
    close = card.add(button("Close", R((0.5, 0), (0.5, 0), pivot=(0.5, 0), size=(160, 42), pos=(0, 12)), "button.primary",
                            "GOT IT", "text.button.dark"))
    sideways(close, R((1, 1), (1, 1), pivot=(1, 1), size=(128, 36), pos=(-12, -6)))
    card.comps.append(("UIControlsHelp", {"keysPage": Ref(keys), "touchPage": Ref(touch)}))
    close.comps.append(("UIShowButton", {"target": Ref(card, "UIControlsHelp"), "action": "Hide"}))
    # The way back to it: a round button beside the match screen's leave button.
    again = root.add(button("Help", R((1, 1), (1, 1), pivot=(1, 1), size=(40, 40), pos=(-332, -16)), "button.round",
                            "?", "text.heading",
                            extra=[("UIShowButton", {"target": Ref(card, "UIControlsHelp"), "action": "Show"})]))
    portrait(again, R((1, 1), (1, 1), pivot=(1, 1), size=(40, 40), pos=(-60, -80)))
    root.add(card)
    return card
