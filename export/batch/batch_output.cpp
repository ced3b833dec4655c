/*
 * Gives finished exports their final names in one folder and remembers, by file identity, which
 * files this run placed there. An export is written to a path from TemporaryPath, then handed to
 * Publish, or to Discard when it failed. TakenBeforeExport can spare the work of an export, but
 * Publish looks at the disk again and its answer decides. The identities and the counter are
 * shared between threads under one mutex. EditorFolderHolding needs none of this state.
 */
#include "export/batch/batch_output.h"

#include <random>

#include "export/base/export_error.h"
#include "export/base/output_names.h"

namespace tekora {
namespace {

// Counts the plain name as copy 1, so the last name tried is number 10000.
constexpr int kMostCopies = 10000;

// A name no project gets (SafeFileName never starts one with a dot or a tilde), unlikely to meet
// another run's.
std::string TemporaryName(unsigned number) {
  // One generator for each thread, so drawing needs no lock; the counter still separates two names
  // of one BatchOutput when the draws are equal.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return ".tekora-" + std::to_string(random() % 1000000000) + "-" + std::to_string(number) +
         ".part";
}

}  // namespace

BatchOutput::BatchOutput(std::string folder, ExistingFiles existing)
    : folder_(std::move(folder)), existing_(existing) {}

std::string BatchOutput::PathOf(const std::string& name) const {
  return platform::JoinPath(folder_, name);
}

bool BatchOutput::IsOurs(const platform::Entry& entry) const {
  return entry.kind == platform::EntryKind::File && entry.identity &&
         written_.count(*entry.identity) != 0;
}

// Call with mutex_ held, since IsOurs reads written_. The draft is tested before existing_, so
// that Replace cannot reach it.
BatchOutput::Taken BatchOutput::Why(const platform::Entry& entry,
                                    const std::optional<platform::FileIdentity>& keep) const {
  if (entry.kind == platform::EntryKind::Nothing || IsOurs(entry)) return Taken::No;
  if (entry.kind != platform::EntryKind::File) return Taken::NotAFile;
  if (keep && entry.identity == keep) return Taken::IsTheDraft;
  return existing_ == ExistingFiles::Replace ? Taken::No : Taken::Exists;
}

// Passes no draft identity: under Replace, a draft at this name gives No here and only Publish
// reports IsTheDraft.
BatchOutput::Taken BatchOutput::TakenBeforeExport(const std::string& name) const {
  if (existing_ == ExistingFiles::Number) return Taken::No;
  const platform::Entry entry = platform::EntryAt(PathOf(name));
  const std::lock_guard lock(mutex_);
  return Why(entry, {});
}

std::string BatchOutput::TemporaryPath() {
  unsigned number;
  {
    const std::lock_guard lock(mutex_);
    number = ++temporaries_;
  }
  return PathOf(TemporaryName(number));
}

BatchOutput::Placement BatchOutput::Publish(const std::string& temporary, const std::string& name,
                                            const std::optional<platform::FileIdentity>& keep) {
  // Read while the file is still at its temporary path; after the move there is nothing there to
  // ask.
  const std::optional<platform::FileIdentity> identity = platform::IdentityOf(temporary);
  // Held for the whole search, so that no other thread's Publish can place a file at the path
  // between the look at it and MoveReplacing.
  const std::lock_guard lock(mutex_);
  try {
    for (int copy = 1; copy <= kMostCopies; ++copy) {
      const std::string numbered = copy == 1 ? name : NumberedName(name, copy);
      const std::string path = PathOf(numbered);
      if (platform::MoveWithoutReplacing(temporary, path)) {
        if (identity) written_.insert(*identity);
        return {Taken::No, path, numbered};
      }
      const platform::Entry entry = platform::EntryAt(path);
      // If this run already wrote name and name (2), the third pass tries name (3), under Skip and
      // Replace too.
      if (IsOurs(entry) || existing_ == ExistingFiles::Number) continue;  // the next number
      if (const Taken taken = Why(entry, keep); taken != Taken::No) {
        Discard(temporary);
        return {taken, path, numbered};
      }
      platform::MoveReplacing(temporary, path);  // a file from before the run, and --force
      if (identity) written_.insert(*identity);
      return {Taken::No, path, numbered};
    }
  } catch (...) {
    Discard(temporary);
    throw;
  }
  Discard(temporary);
  const std::string last = NumberedName(name, kMostCopies);
  throw CreateError(PathOf(name), {"Every name up to \"" + last + "\" is taken",
                                   {Message::kReasonNamesTaken, {last}}});
}

void BatchOutput::Discard(const std::string& temporary) { platform::RemoveFile(temporary); }

std::optional<std::string> EditorFolderHolding(const std::string& outputFolder,
                                               const std::vector<std::string>& folders,
                                               bool orInside) {
  std::vector<std::pair<platform::FileIdentity, const std::string*>> identities;
  for (const std::string& folder : folders) {
    if (const auto identity = platform::IdentityOf(folder))
      identities.emplace_back(*identity, &folder);
  }
  std::string path = platform::ResolvedPath(outputFolder).value_or(outputFolder);
  for (;;) {
    // A path without an identity matches nothing but does not end the climb: with orInside its
    // parents are still compared.
    if (const auto identity = platform::IdentityOf(path)) {
      for (const auto& [folder, name] : identities) {
        if (folder == *identity) return *name;
      }
    }
    const std::string parent(platform::ParentOf(path));
    // A root that is its own parent would otherwise keep the loop running forever.
    if (!orInside || parent.empty() || parent == path) return std::nullopt;
    path = parent;
  }
}

}  // namespace tekora
