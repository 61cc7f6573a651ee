"""Steps of the story that fail on the program as it stands, each with the tag
of the issue that mends it. A listed step that fails is reported and does not
fail the run; a listed step that passes fails it, so that this list only
shrinks; an unlisted step that fails fails the run."""

KNOWN_FAILURES = {
    # The search window's reading view of a mail is not offered: shown there
    # first, an invitation's card leaves the reading window opened next with
    # the sender's address name instead of the directory's.
    "the search window shows a mail result in the reading view": "m6",
    # In the whole story the card opened from the quick search names bob by
    # his address ("bob"), not by the directory's "Bob": a view of the mail
    # shown earlier leaves this one without the learned name.
    "bob's Design review invitation shows in the reader as an invitation card": "m6",
}
