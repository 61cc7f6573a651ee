// The mail bridge's share of the list models' class map: once per process,
// the rows named "Mail", "Tag", "Session" and "MailReceiver" cross as
// `WANMail`, `WANTag`, `WANSession` and `WANMailReceiver`, the attendees,
// attachments and big attachments of their columns as `WANAttendee`,
// `WANAttachment` and `WANBigAttachment`, and the signatures the module
// answers as `WANComposeSignature`, the delivery-status rows ("Recipient")
// as `WANRecipient` and the signature rows ("Signature") as `WANSignature`,
// after the
// foundation's map (`WANACDLoader::loadClassMap`: folders, accounts), which
// it loads first. The shell calls it at start-up, before any list model is
// made; later calls do nothing. Any thread.
#pragma once

namespace bridge::mail {

void loadMailClassMap();

}  // namespace bridge::mail
