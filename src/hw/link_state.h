// The link to the programmer as the running step sees it. A transfer that
// fails or comes back short, or a programmer that never reports ready, marks
// the link as failed; the mark holds until the next connection or until the
// running step has ended, so that lost commands cannot pass as done. A
// failure also forgets which logic configuration the programmer holds.
#pragma once

namespace fennick {

void NoteLinkFailure();
bool HwLinkFailed();
void ClearLinkFailure();

}  // namespace fennick
