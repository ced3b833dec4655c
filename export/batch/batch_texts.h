// What a batch's outcomes say to the user, in the user's language: the same words in every front
// end that exports a batch.
#pragma once

#include <string>

#include "export/batch/batch.h"
#include "export/texts/messages.h"

namespace tekora {

// What became of one project: "3 captions → name.srt", "skipped: …", "refused: …", ...
std::string OutcomeText(Language language, const Project& project, const ProjectOutcome& outcome);

// The whole batch in one line: "6 projects: 3 exported, 1 encrypted, 1 skipped, 1 refused".
std::string SummaryText(Language language, const BatchTally& tally);

// Why a batch wrote nothing into `outputFolder`.
std::string ForbiddenOutputText(Language language, const std::string& outputFolder,
                                const ForbiddenOutput& forbidden);

}  // namespace tekora
