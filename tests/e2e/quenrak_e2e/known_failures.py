"""Steps of the story that fail on the program as it stands, each with the tag
of the issue that mends it. A listed step that fails is reported and does not
fail the run; a listed step that passes fails it, so that this list only
shrinks; an unlisted step that fails fails the run."""

KNOWN_FAILURES = {
    # The event editor's preview of an invitation shows no answer buttons.
    "the quick search previews bob's invitation with its answers": "q1",
    # The failed upload's chip shows its failure mark, but the driver finds
    # no retry button under the pointer.
    "a refused big attachment upload shows retry on its chip, and retry sends the mail": "w3",
}
