// After a report was handed to a mailer that only writes drafts: nothing has gone out yet,
// so the user learns where the draft is and may hand it to the mail program, which sends it.
#pragma once

// Asks nothing when the mailer sent the mail itself.
void OfferMailDraft();
