// Applies the answers of a fill form's choice controls to the snippet text:
// chosen options become their paste text, unchosen options and labels go, and
// lines left holding only removed tokens go with them. Text-field and
// system-variable tokens are left for the copy road to fill in.
#pragma once

#include "template/VariableOptionScanner.h"

#include <QString>

namespace VariableOptionScanner {

// An empty `answers` map removes every option. Answers that name no group or
// option are ignored.
QString applySelections(const QString& text, const ChoiceAnswers& answers);

} // namespace VariableOptionScanner
