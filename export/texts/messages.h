// Everything Tekora's front ends say beside the export's own log lines (which keep the exact
// Chinese texts users know), in English and in Chinese, side by side in one catalogue
// (messages.cpp). A message takes its arguments in the places its text marks with %s.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tekora {

enum class Language { English, Chinese };

// A text of Tekora's in both languages.
struct Bilingual {
  std::string_view english;
  std::string_view chinese;

  std::string_view In(Language language) const {
    return language == Language::Chinese ? chinese : english;
  }
};

// The language of a locale name such as "zh_CN.UTF-8", "zh-TW" or "en_US": Chinese for "zh",
// English for anything else (including "C", "POSIX" and nothing).
Language LanguageOfLocale(std::string_view locale);

enum class Message {
  // What the export and the listing of projects note on their way.
  kIndexNotJson,
  kTimelineMissing,
  kNotAnIndex,
  kIndexEntryOutside,
  kIndexEntryTwice,
  kLinkLeadsOutside,
  kCannotRead,
  kEncryptedAdvice,
  kEncryptedAdviceShort,
  kSegmentsLeftOut,
  kEmptyTimeline,
  kClassicFoundOnlyEmptyLines,
  kNoDraftInProject,
  kNotAFolder,
  kNoDraftFolderFound,
  kNoteLine,
  kNoSuchTextTrack,
  kTracksSelectNoCaption,
  kTracksHoldNoCaption,
  kOffsetBeforeZero,
  kTextTrackCount,
  kMoreTextTracks,
  kUnusableFps,
  kUnusableCanvas,
  // Why a run exported nothing, or could not write its file, naming the file.
  kDraftMissing,
  kDraftTooLarge,
  kDraftNotText,
  kDraftNotJson,
  kNotADraft,
  kDraftEncrypted,
  kCannotCreate,
  kCannotWrite,
  kOutOfMemory,
  kStandardOutputRefused,
  // The system's reasons, for the messages above.
  kReasonNotFound,
  kReasonDenied,
  kReasonDiskFull,
  kReasonReadOnly,
  kReasonIsFolder,
  kReasonNameTooLong,
  kReasonFileTooLarge,
  kReasonIsLink,
  kReasonNotAFile,
  kReasonInUse,
  kReasonIsTheDraft,
  kReasonNamesTaken,
  kReasonNothingStored,
  kReasonEndedEarly,
  kReasonSystem,
  // The run's log lines. Their Chinese is the window's own log, character for character, which
  // the classic run always writes.
  kLogEncoding,
  kLogDraftMissing,
  kLogDraftNotOpened,
  kLogNotJson,
  kLogNotJsonObject,
  kLogParsing,
  kLogParsed,
  kLogOutputIn,
  kCompoundMissing,
  kCompoundNoDraft,
  kCompoundDraftNotObject,
  kCompoundFileMissing,
  kCompoundFileOutside,
  kCompoundFileNotDraft,
  kCompoundSpeed,
  kCompoundNoTimeRange,
  kCompoundBeyondItsDraft,
  kCompoundHoldsItself,
  kCompoundTooDeep,
  kCompoundTooMany,
  kWordsStale,
  kWordsUnusable,
  kKaraokeLeftOut,
  kPairOverLines,
  kPlaintextCopyUsed,
  // Usage errors.
  kTryHelp,
  kNoCurrentFolder,
  kNoDraftGiven,
  kDraftsDirWithoutListOrAll,
  kSinceWithoutAll,
  kStdoutTakesOneDraft,
  kEmptyFolderName,
  kNotADate,
  kNotOneOf,
  kCannotGoTogether,
  kUnknownArgument,
  kDidYouMean,
  kOutputInDraftFolder,
  kOutputIsProjectFolder,
  kSinceNotConvertible,
  kMissingValue,
  kTakesOneValue,
  kNeedsOption,
  kNotWithClassic,
  kNotATimeOffset,
  kNotATrackList,
  kBomNotForFormat,
  kCsvRawNotForFormat,
  kTakesOneDraft,
  kNotACount,
  kKaraokeNotForFormat,
  kWordsNotForFormat,
  // A batch's progress and summary.
  kCaptionWritten,
  kCaptionsWritten,
  kLeftOutAside,
  kRefusedNoDraft,
  kSkippedExists,
  kSkippedNotAFile,
  kSkippedIsTheDraft,
  kEncryptedOutcome,
  kRefused,
  kRefusedNoTexts,
  kProject,
  kProjects,
  kExportedCount,
  kEncryptedCount,
  kSkippedCount,
  kRefusedCount,
  kFailedCount,
  kFromPlaintextCopy,
  // --list on a terminal.
  kListHeading,
  kFormBracketed,
  kFormMarkup,
  kFormJson,
  kFormPlain,
  kFormMixed,
  kFormNone,
  kFormEncrypted,
  kFormUnreadable,
  kFormEncryptedCopy,
  // Started without a console of its own (a double-click in Explorer).
  kDoubleClickHelp,
  kPressAKey,
  // --help.
  kHelpDescription,
  kHelpFooter,
  kHelpUsageLabel,
  kHelpOptionsLabel,
  kHelpPositionalsLabel,
  kHelpHelp,
  kHelpVersion,
  kHelpOutputDir,
  kHelpFormat,
  kHelpCaptions,
  kHelpStdout,
  kHelpList,
  kHelpAll,
  kHelpDraftsDir,
  kHelpSince,
  kHelpForce,
  kHelpDraft,
  kHelpPairTracks,
  kHelpTracks,
  kHelpSplitTracks,
  kHelpMaxChars,
  kHelpMaxLines,
  kHelpMinGap,
  kHelpOffset,
  kHelpSnap,
  kHelpBom,
  kHelpCsvRaw,
  kHelpExitStatus,
  kExitExported,
  kExitRefused,
  kExitUsage,
  kExitUnexpected,
  kHelpOnly,
  kHelpWords,
  kHelpKaraoke,
  // Simplified and Traditional Chinese (--convert): its help, a line per configuration, and what
  // keeps a conversion from loading.
  kHelpConvert,
  kConvertS2T,
  kConvertS2TW,
  kConvertS2TWP,
  kConvertS2HK,
  kConvertT2S,
  kConvertTW2S,
  kConvertTW2SP,
  kConvertHK2S,
  kDictionaryMissing,
  kDictionaryUnreadable,
  kDictionaryNotUnderstood,
  kConversionNotBuilt,
  // The web page's export, which gives back one file of one draft.
  kWebOptionNotHere,  // the last: the catalogue test counts to it
};

struct MessageText {
  Message message = Message::kReasonSystem;
  std::string_view english;
  std::string_view chinese;
};

// The whole catalogue, one row per message in the order of the enumeration.
const std::vector<MessageText>& MessageCatalogue();

// `pattern` with each %s replaced by the next of `arguments` (missing ones by nothing).
std::string Filled(std::string_view pattern, std::span<const std::string_view> arguments);

// The message in `language`, each %s replaced by the next of `arguments` (missing ones by
// nothing).
std::string Say(Language language, Message message,
                std::initializer_list<std::string_view> arguments = {});

// A message with its arguments, for one front end to say in its user's language what another
// part found.
struct Note {
  // Most notes tell of something passed over on the way; an Unreadable one of something the
  // system would not let be read, which makes the whole run's result incomplete.
  enum class Kind { Aside, Unreadable };

  Message message = Message::kReasonSystem;
  std::vector<std::string> arguments = {};
  Kind kind = Kind::Aside;
  // Further arguments, after `arguments`, that are messages themselves (a system's reason):
  // said in the same language.
  std::vector<Note> then = {};

  std::string In(Language language) const;
};

}  // namespace tekora
