"""Steps of the story that fail on the program as it stands, each with the tag
of the issue that mends it. A listed step that fails is reported and does not
fail the run; a listed step that passes fails it, so that this list only
shrinks; an unlisted step that fails fails the run."""

KNOWN_FAILURES = {}
