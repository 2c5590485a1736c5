// The texts of the processing pane's option windows, from the pane's strings table.

#pragma once

#include <QString>

namespace OptionSheetTexts {

QString get(const char* key);

} // namespace OptionSheetTexts
