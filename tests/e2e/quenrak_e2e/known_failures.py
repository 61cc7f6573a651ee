"""Steps of the story that fail on the program as it stands, each with the tag
of the issue that mends it. A listed step that fails is reported and does not
fail the run; a listed step that passes fails it, so that this list only
shrinks; an unlisted step that fails fails the run."""

KNOWN_FAILURES = {
    # Alone on the machine the program and its web engine hold 330 to 390
    # MiB (PSS) over the 200 conversations; with other programs of the same
    # libraries running, their shared pages are split and the sum falls
    # under the line.
    "after 200 conversations and five sent mails the program and its web engine hold under 350 MiB "
    "in under 6 processes": "w1",
}
