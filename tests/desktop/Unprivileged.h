// Permission cases as an unprivileged user, also where the tests run as root.
#pragma once

// Root may write anywhere, so a case about what a user cannot write proves nothing as root. Run as
// root, this runs the current test again in a copy of the test program as an unprivileged user
// (setpriv, user and group 65534), checks that it passed there, and returns true: the caller then
// returns. Run as any other user it returns false and the caller goes on.
bool ranAsUnprivilegedUser();
