"""Steps of the story that fail on the program as it stands, each with the tag
of the issue that mends it. A listed step that fails is reported and does not
fail the run; a listed step that passes fails it, so that this list only
shrinks; an unlisted step that fails fails the run."""

KNOWN_FAILURES = {
    "the sidebar lists the demo's three tags": "w1",
    "R opens a reply titled Re: once": "w1",
    "Ctrl+Shift+Return sends the reply, once, to Sent and the recipient": "w1",
    "the Sent folder lists the mail just sent": "w1",
    "a sent reply says Mail sent in a toast": "w1",
    "Delete moves the selected conversation to Trash": "w1",
    "the context menu's Move to moves a conversation to Work": "w1",
    "the list's search finds budget": "w1",
    "the list's search says there is none for xylophone": "w1",
    "the idle program takes under 10% of a core": "w1",
    "SIGKILL and a plain start show the same mailbox": "w1",
}
