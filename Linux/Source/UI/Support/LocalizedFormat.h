// Strings tables' format texts filled with already formed arguments: "%@", "%u", "%d", "%i", "%s" with their
// "l", "ll", "q", "z" length flags, the positional form "%2$@", and "%%". The arguments are texts, so nothing in a
// format from a table or a name given by a user can read past them: a specifier without an argument is left empty
// and an unknown one stays as written. Any thread.

#pragma once

#include <vector>

class CString;

namespace LocalizedFormat {

CString format(const CString& format, const std::vector<CString>& arguments);

} // namespace LocalizedFormat
