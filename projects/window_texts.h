// The project window's own words, English and Chinese side by side in one table
// (window_texts.cpp); what the core says comes from its message catalogue.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "export/texts/messages.h"

namespace tekora::projects {

enum class Text {
  kTitle,
  kColumnName,
  kColumnChanged,
  kColumnCaptions,
  kColumnForm,
  kColumnFolder,
  kColumnResult,
  kSearch,
  kAdd,
  kRefresh,
  kFormat,
  kPairTracks,
  kReplace,
  kOutputFolder,
  kChoose,
  kExport,
  kCancel,
  kOpenOutputFolder,
  kChooseOutputTitle,
  kAddTitle,
  kListed,
  kNoDraftFolder,
  kExporting,
  kCancelled,
  kNothingToExport,
  kUnreadableExplained,
  kNoDraftExplained,
  kWaitingForCount,
  kOnly,
  kOnlyAll,
  kOnlyCaptions,
  kOnlyText,
  kWords,
  kWordsNone,
  kWordsPerWord,
  kWordsKaraoke,
  kKaraokeNotForFormat,
  kMoreSettings,
  kMoreSettingsTitle,
  kOk,
  kCopy,
  kPreviewStart,
  kPreviewEnd,
  kPreviewText,
  kPreviewReading,
  kPreviewMore,
  kCopied,
  kNothingToCopy,
  kClipboardRefused,
};

struct TextRow {
  Text text;
  Bilingual words;
};

// One row per text, in the order of Text.
std::span<const TextRow> WindowTexts();

// The text in `language`, each %s replaced by the next of `arguments`.
std::string Say(Language language, Text text,
                std::initializer_list<std::string_view> arguments = {});

}  // namespace tekora::projects
