// Errors of the command language shown by their message alone: a line a sheet's choice runs on
// the user's behalf (the PY of a thickness option, its height answered) is refused as the same
// line typed in the sheet is, not as a call of a command the user never typed.
#pragma once

// Sets whether the errors reported from now on drop the "Error in the call of" prefix; the
// setting it replaces.
bool set_plain_error_reports(bool plain);
