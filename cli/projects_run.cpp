#include "cli/projects_run.h"

#include <cstdio>

#include "cli/messages.h"
#include "cli/output_names.h"
#include "export/draft_survey.h"
#include "export/platform.h"

namespace tekora::cli {
namespace {

// Tabs and line breaks would break the list's lines.
std::string OnOneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

std::string ShownTime(std::int64_t microseconds) {
  const platform::LocalTime local = platform::LocalTimeAt(microseconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.year, local.month, local.day,
                local.hour, local.minute);
  return text;
}

TextSink Noting(const TextSink& err) {
  return [err](std::string_view note) { err(NoteLine(note)); };
}

struct Tally {
  std::size_t exported = 0, exists = 0, encrypted = 0, refused = 0, failed = 0;

  std::string Summary(std::size_t projects) const {
    std::string line = std::to_string(projects) + (projects == 1 ? " project: " : " projects: ") +
                       std::to_string(exported) + " exported";
    auto add = [&](std::size_t count, const char* what) {
      if (count > 0) line += ", " + std::to_string(count) + " " + what;
    };
    add(encrypted, "encrypted");
    add(exists, "skipped");
    add(refused, "refused");
    add(failed, "failed");
    return line + "\n";
  }

  int Status() const {
    return failed > 0 ? kUnexpected : refused + encrypted > 0 ? kRefused : kExported;
  }
};

// What became of one project, as its progress line tells it.
std::string ExportOne(const Project& project, const Arguments& args, const std::string& folder,
                      const std::string& name, Tally& tally) {
  const std::string file = platform::JoinPath(folder, name);
  if (project.draft.empty()) {
    ++tally.refused;
    return "refused: no draft_content.json or draft_info.json in \"" + project.folder + "\"";
  }
  if (!args.force && platform::IsExistingFile(file)) {
    ++tally.exists;
    return "skipped: \"" + file + "\" exists (--force replaces it)";
  }
  ExportTarget target;
  target.file = file;
  target.replace = args.force;
  std::string lastLine;
  const ExportResult result = RunExport(project.draft, args.Options(), target,
                                        [&](std::string_view line) { lastLine = line; });
  switch (result.outcome) {
    case ExportOutcome::Exported: {
      ++tally.exported;
      std::string line = std::to_string(result.captions) +
                         (result.captions == 1 ? " caption → " : " captions → ") + name;
      if (result.segmentsLeftOut > 0) {
        line += " (" + std::to_string(result.segmentsLeftOut) + " timeline segment(s) left out)";
      }
      return line;
    }
    case ExportOutcome::Refused:
      if (result.encrypted) {
        ++tally.encrypted;
        return "encrypted: " + std::string(kEncryptedAdvice);
      }
      ++tally.refused;
      return "refused: " + lastLine;
    case ExportOutcome::NoTexts:
      ++tally.refused;
      return "refused: the draft has no text materials (materials.texts); \"" + file +
             "\" is empty";
    case ExportOutcome::Failed: break;
  }
  ++tally.failed;
  return result.errorLine;
}

}  // namespace

std::vector<std::string> DraftFolders(const Arguments& args, const TextSink& err) {
  std::vector<std::string> folders;
  if (!args.draftsDirs.empty()) {
    for (const std::string& folder : args.draftsDirs) {
      if (platform::IsFolder(folder)) {
        folders.push_back(folder);
      } else {
        err("tekora-export: \"" + folder + "\" is not a folder\n");
      }
    }
    return folders;
  }
  for (std::string& folder : CandidateDraftFolders(platform::CurrentEditorEnvironment())) {
    if (platform::IsFolder(folder)) folders.push_back(std::move(folder));
  }
  if (folders.empty()) {
    err("tekora-export: found no draft folder of JianYing or CapCut here; name one with "
        "--drafts-dir\n");
  }
  return folders;
}

int ListProjects(const std::vector<std::string>& draftFolders, const TextSink& out,
                 const TextSink& err) {
  if (draftFolders.empty()) return kRefused;
  const TextSink note = Noting(err);
  for (const std::string& folder : draftFolders) {
    for (const Project& project : ProjectsIn(folder, note)) {
      const DraftSurvey survey = project.draft.empty() ? DraftSurvey{} : SurveyDraft(project.draft);
      out(OnOneLine(project.name) + "\t" + ShownTime(project.modified) + "\t" +
          (survey.captions ? std::to_string(*survey.captions) : "-") + "\t" +
          std::string(survey.form) + "\t" + OnOneLine(project.folder) + "\n");
    }
  }
  return kExported;
}

std::vector<Project> ProjectsToExport(const Arguments& args,
                                      const std::vector<std::string>& draftFolders,
                                      const TextSink& err) {
  const TextSink note = Noting(err);
  std::vector<Project> projects;
  if (!args.all) {
    for (const std::string& draft : args.drafts) projects.push_back(ProjectAt(draft, note));
    return projects;
  }
  const std::optional<std::int64_t> since =
      args.since ? platform::MicrosecondsAt(*args.since) : std::nullopt;
  for (const std::string& folder : draftFolders) {
    for (Project& project : ProjectsIn(folder, note)) {
      if (!since || project.modified >= *since) projects.push_back(std::move(project));
    }
  }
  return projects;
}

int ExportProjects(const std::vector<Project>& projects, const Arguments& args,
                   const std::string& outputFolder, const TextSink& err) {
  OutputNames names;
  Tally tally;
  const std::string extension(FormatName(args.format));
  for (std::size_t i = 0; i < projects.size(); ++i) {
    const Project& project = projects[i];
    const std::string name = names.For(project.name, extension);
    const std::string outcome = ExportOne(project, args, outputFolder, name, tally);
    std::string line = "[";
    line.append(std::to_string(i + 1)).append("/").append(std::to_string(projects.size()));
    err(line.append("] ")
            .append(OnOneLine(project.name))
            .append(": ")
            .append(outcome)
            .append("\n"));
  }
  err(tally.Summary(projects.size()));
  return tally.Status();
}

}  // namespace tekora::cli
