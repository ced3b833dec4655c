// What a front end tells the user about a single run besides its log lines: the advice for an
// encrypted draft, a step's refusal, the tracks and what was left out, in the user's language.
#pragma once

#include <string>
#include <vector>

#include "export/captions/export_run.h"
#include "export/texts/messages.h"

namespace tekora {

struct ResultNote {
  bool problem = false;  // what stopped the run (shown as a problem), not a remark about it
  std::string text;
};

std::vector<ResultNote> NotesOf(const ExportResult& result, const ExportOptions& options,
                                Language language);

}  // namespace tekora
