#include "export/texts/messages.h"

#include <span>

#include "export/texts/advice.h"

namespace tekora {
namespace {

using M = Message;

// Both languages side by side; a test checks that every message has both, with as many %s.
const std::vector<MessageText> kCatalogue = {
    {M::kIndexNotJson, "\"%s\" is not JSON; the project's draft is looked for beside it",
     "“%s”不是 JSON；改在它旁边找项目的草稿"},
    {M::kTimelineMissing,
     "\"%s\" names the timeline \"%s\", which is not there; the project's draft is looked for "
     "beside it",
     "“%s”指定的时间线“%s”不存在；改在它旁边找项目的草稿"},
    {M::kNotAnIndex,
     "\"%s\" is not the editor's index of projects; the project folders are read without it",
     "“%s”不是剪映的项目索引；不用它，直接读取各个项目文件夹"},
    {M::kIndexEntryOutside,
     "\"%s\" lists the project folder \"%s\", which is not in the draft folder; it is left out",
     "“%s”列出的项目文件夹“%s”不在草稿文件夹里，已略过"},
    {M::kIndexEntryTwice, "\"%s\" lists the project folder \"%s\" twice; the first entry counts",
     "“%s”两次列出项目文件夹“%s”；以第一次为准"},
    {M::kLinkLeadsOutside,
     "\"%s\" leads outside the draft folder \"%s\" through a link; it is not followed",
     "“%s”经由链接通向草稿文件夹“%s”之外，不会跟随"},
    {M::kCannotRead, "cannot read \"%s\": %s", "无法读取“%s”：%s"},
    {M::kEncryptedAdvice, advice::kEncrypted.english, advice::kEncrypted.chinese},
    {M::kEncryptedAdviceShort, advice::kEncryptedShort.english, advice::kEncryptedShort.chinese},
    {M::kSegmentsLeftOut,
     "%s timeline segment(s) left out: their text material is missing or empty, or their time "
     "range is missing, negative, not whole, too large or too short for the format to show",
     "略过了 %s 个时间线片段：它们的文字素材缺失或为空，或时间范围缺失、为负、不是整数、太大或"
     "短得这个格式无法显示"},
    {M::kEmptyTimeline, "the draft's timeline holds no captions; the output is empty",
     "草稿的时间线上没有字幕；输出文件是空的"},
    {M::kClassicFoundOnlyEmptyLines,
     "every line written is empty: this draft's captions are not in the bracketed form of early "
     "JianYing that --captions classic reads; --captions auto (the default) reads them: %s "
     "caption(s)",
     "写出的每一行都是空的：这个草稿的字幕不是 --captions classic 读取的早期剪映方括号格式；"
     "--captions auto（默认）可以读取，共 %s 条字幕"},
    {M::kNoDraftInProject, "\"%s\" holds no draft_content.json or draft_info.json",
     "“%s”里没有 draft_content.json 或 draft_info.json"},
    {M::kNotAFolder, "\"%s\" is not a folder", "“%s”不是文件夹"},
    {M::kNoDraftFolderFound,
     "found no draft folder of JianYing or CapCut here; name one with --drafts-dir",
     "这台电脑上没有找到剪映或 CapCut 的草稿文件夹；请用 --drafts-dir 指定"},
    {M::kNoteLine, "tekora-export: note: %s", "tekora-export: 提示：%s"},
    {M::kNoSuchTextTrack, "--tracks names text track %s, but the draft has %s text track(s)",
     "--tracks 指定了第 %s 条文字轨道，但草稿只有 %s 条文字轨道"},
    {M::kTracksSelectNoCaption,
     "--tracks %s selects no caption: the draft's captions are on text track(s) %s",
     "--tracks %s 没有选中任何字幕：草稿的字幕在第 %s 条文字轨道上"},
    {M::kTracksHoldNoCaption,
     "--tracks %s selects no caption: none of the draft's text tracks holds one",
     "--tracks %s 没有选中任何字幕：草稿的文字轨道上都没有字幕"},
    {M::kOffsetBeforeZero,
     "--offset moves the caption at %s to before the start of the video; no file was written",
     "--offset 会把 %s 处的字幕移到视频开始之前；没有写出文件"},
    {M::kTextTrackCount, "text track %s: %s caption(s)", "文字轨道 %s：%s 条字幕"},
    {M::kMoreTextTracks, "and %s more text track(s)", "另有 %s 条文字轨道"},
    {M::kUnusableFps, "the draft's frame rate (fps %s) is not usable; frames are counted at 30 fps",
     "草稿的帧率（fps %s）不可用；按每秒 30 帧计算"},
    {M::kUnusableCanvas,
     "the draft's canvas (%s × %s) is not usable; the ASS file is laid out on 1920 × 1080",
     "草稿的画布（%s × %s）不可用；ASS 文件按 1920 × 1080 排版"},
    {M::kDraftMissing, "\"%s\" does not exist", "“%s”不存在"},
    {M::kDraftTooLarge,
     "\"%s\" is too large to be an editor's draft (%s bytes; drafts are under 2 GiB)",
     "“%s”太大，不可能是剪映的草稿（%s 字节；草稿都小于 2 GiB）"},
    {M::kDraftNotText,
     "\"%s\" is not UTF-8 text, so it is not an editor's draft (choose its draft_content.json "
     "or draft_info.json)",
     "“%s”不是 UTF-8 文本，所以不是剪映的草稿（请选择项目的 draft_content.json 或 "
     "draft_info.json）"},
    {M::kDraftNotJson,
     "\"%s\" is not JSON, so it is not an editor's draft (choose its draft_content.json or "
     "draft_info.json)",
     "“%s”不是 JSON，所以不是剪映的草稿（请选择项目的 draft_content.json 或 draft_info.json）"},
    {M::kNotADraft,
     "\"%s\" is JSON but not an editor's draft: it has no text materials (materials.texts)",
     "“%s”是 JSON，但不是剪映的草稿：它没有文字素材（materials.texts）"},
    {M::kDraftEncrypted, "\"%s\" is encrypted", "“%s”已加密"},
    {M::kCannotCreate, "cannot create \"%s\": %s", "无法创建“%s”：%s"},
    {M::kCannotWrite, "cannot write \"%s\": %s", "无法写入“%s”：%s"},
    {M::kOutOfMemory, "not enough memory to export \"%s\"", "内存不足，无法导出“%s”"},
    {M::kStandardOutputRefused, "standard output did not take the captions: %s",
     "标准输出没有接收字幕：%s"},
    {M::kReasonNotFound, "it or its folder does not exist", "它或它所在的文件夹不存在"},
    {M::kReasonDenied, "permission denied", "没有权限"},
    {M::kReasonDiskFull, "the disk is full", "磁盘已满"},
    {M::kReasonReadOnly, "the disk is read-only", "磁盘是只读的"},
    {M::kReasonIsFolder, "it is a folder", "它是一个文件夹"},
    {M::kReasonNameTooLong, "the name is too long", "名称太长"},
    {M::kReasonFileTooLarge, "the file would be larger than this disk or system allows",
     "文件会超过这个磁盘或系统允许的大小"},
    {M::kReasonIsLink, "it is a link, and links are never followed", "它是链接，不会跟随链接"},
    {M::kReasonNotAFile, "it is not a regular file", "它不是普通文件"},
    {M::kReasonInUse, "another program is writing it", "另一个程序正在写入它"},
    {M::kReasonIsTheDraft, "it is the draft itself", "它就是草稿本身"},
    {M::kReasonNamesTaken, "every name up to \"%s\" is taken", "直到“%s”的名称都已被占用"},
    {M::kReasonNothingStored, "the system stored nothing", "系统什么也没有存下"},
    {M::kReasonEndedEarly,
     "it ended sooner than its size said (another program may be changing it)",
     "文件比它的大小所说的提前结束（可能有别的程序正在修改它）"},
    {M::kReasonSystem, "%s", "%s"},
    {M::kLogEncoding, "Encoding: %s", "检测到的文件编码是：%s"},
    {M::kLogDraftMissing, "The file does not exist; choose a draft first",
     "文件不存在，请先选择字幕文件"},
    {M::kLogDraftNotOpened, "Cannot open the file.", "无法打开文件。"},
    {M::kLogNotJson, "Cannot read the file as JSON.", "无法解析JSON文件。"},
    {M::kLogNotJsonObject, "The JSON data is not an object.", "JSON数据格式不正确。"},
    {M::kLogParsing, "Reading the draft...", "开始解析文件..."},
    {M::kLogParsed, "Read the draft.", "解读文件成功！"},
    {M::kLogOutputIn, "Written to %s", "输出文件在%s"},
    {M::kCompoundMissing,
     "%s segment(s) place a compound clip that the draft does not hold; their captions are left "
     "out",
     "有 %s 个片段放置的复合片段在草稿里不存在；其中的字幕已略过"},
    {M::kCompoundNoDraft,
     "compound clip \"%s\" holds no nested draft (no \"draft\" object, no draft_file_path); its "
     "captions are left out",
     "复合片段“%s”没有内嵌草稿（既没有“draft”对象，也没有 draft_file_path）；其中的字幕已略过"},
    {M::kCompoundDraftNotObject,
     "compound clip \"%s\": its \"draft\" is not an object and it names no file; its captions "
     "are left out",
     "复合片段“%s”的“draft”不是对象，也没有指定文件；其中的字幕已略过"},
    {M::kCompoundFileMissing,
     "compound clip \"%s\": its nested draft \"%s\" is not there; its captions are left out",
     "复合片段“%s”的内嵌草稿“%s”不存在；其中的字幕已略过"},
    {M::kCompoundFileOutside,
     "compound clip \"%s\": its nested draft \"%s\" is outside the project folder; it is not "
     "read, and its captions are left out",
     "复合片段“%s”的内嵌草稿“%s”在项目文件夹之外，不会读取；其中的字幕已略过"},
    {M::kCompoundFileNotDraft,
     "compound clip \"%s\": \"%s\" is not a draft that can be read; its captions are left out",
     "复合片段“%s”：“%s”不是可以读取的草稿；其中的字幕已略过"},
    {M::kCompoundSpeed,
     "compound clip \"%s\" is placed at speed %s, which cannot be played; its captions are left "
     "out",
     "复合片段“%s”的速度是 %s，无法播放；其中的字幕已略过"},
    {M::kCompoundNoTimeRange,
     "compound clip \"%s\" is placed without a usable time range; its captions are left out",
     "复合片段“%s”的时间范围不可用；其中的字幕已略过"},
    {M::kCompoundBeyondItsDraft,
     "compound clip \"%s\" is set to show more than its nested draft holds; only what it holds "
     "is shown",
     "复合片段“%s”设定显示的范围超出了它的内嵌草稿；只显示草稿里有的部分"},
    {M::kCompoundHoldsItself,
     "compound clip \"%s\" holds itself (its nested drafts lead back to it); the draft cannot "
     "be exported",
     "复合片段“%s”包含它自己（内嵌草稿又指回了它）；无法导出这个草稿"},
    {M::kCompoundTooDeep,
     "compound clips are nested more than %s levels deep; the draft cannot be exported",
     "复合片段嵌套超过 %s 层；无法导出这个草稿"},
    {M::kCompoundTooMany,
     "the compound clips would place more than %s captions; the draft cannot be exported",
     "复合片段会放置超过 %s 条字幕；无法导出这个草稿"},
    {M::kWordsStale,
     "%s caption(s) were edited after recognition and their words no longer spell them; they are "
     "written whole, without word timings",
     "有 %s 条字幕在识别后被修改过，逐字时间已对不上；这些字幕整条写出，不带逐字时间"},
    {M::kWordsUnusable,
     "%s caption(s) have word timings that cannot be used (lists of unequal length, times that "
     "are not numbers or out of order); they are written whole",
     "有 %s 条字幕的逐字时间无法使用（列表长度不一致、时间不是数字或顺序颠倒）；这些字幕整条写出"},
    {M::kKaraokeLeftOut,
     "%s caption(s) are written without karaoke: --pair-tracks or --max-chars changed their lines",
     "有 %s 条字幕没有卡拉 OK 效果：--pair-tracks 或 --max-chars 改变了它们的行"},
    {M::kPairOverLines,
     "%s paired cue(s) would need more than %s lines (--max-lines) to show the lines of each "
     "track; they are kept whole, over the limit",
     "有 %s 条双语合并的字幕要在每一条中显示各轨道的文字需要超过 %s 行（--max-lines）；"
     "这些字幕整条保留，超出了行数限制"},
    {M::kPlaintextCopyUsed,
     "the draft is encrypted; its captions come from the editor's plaintext copy \"%s\" of %s, "
     "which may be older than the project",
     "草稿已加密；字幕取自剪映留下的明文副本“%s”（%s），它可能比项目旧"},

    {M::kTryHelp, "Try 'tekora-export --help' for more information.",
     "运行 'tekora-export --help' 查看用法。"},
    {M::kNoCurrentFolder,
     "the current folder no longer exists; name the output folder with --output-dir",
     "当前文件夹已经不存在；请用 --output-dir 指定输出文件夹"},
    {M::kNoDraftGiven, "no draft file given", "没有给出草稿文件"},
    {M::kDraftsDirWithoutListOrAll, "--drafts-dir goes with --list or --all",
     "--drafts-dir 只能和 --list 或 --all 一起用"},
    {M::kSinceWithoutAll, "--since goes with --all", "--since 只能和 --all 一起用"},
    {M::kStdoutTakesOneDraft, "--stdout takes one draft", "--stdout 只能用于一个草稿"},
    {M::kEmptyFolderName, "%s: the folder's name is empty", "%s：文件夹名是空的"},
    {M::kNotADate, "--since: '%s' is not a date (YYYY-MM-DD or YYYY-MM-DD HH:MM)",
     "--since：“%s”不是日期（YYYY-MM-DD 或 YYYY-MM-DD HH:MM）"},
    {M::kNotOneOf, "'%s' is not one of %s", "“%s”不是 %s 之一"},
    {M::kCannotGoTogether, "%s and %s cannot be used together", "%s 和 %s 不能一起用"},
    {M::kUnknownArgument, "unknown option: %s", "未知选项：%s"},
    {M::kDidYouMean, "unknown option: %s (did you mean %s?)", "未知选项：%s（是不是要用 %s？）"},
    {M::kOutputInDraftFolder,
     "the output folder \"%s\" is the draft folder \"%s\" or lies inside it, where a project's "
     "file could replace one of the editor's; nothing was written: choose another output folder",
     "输出文件夹“%s”就是草稿文件夹“%s”或在它里面，项目的文件可能替换剪映自己的文件；什么也没有"
     "写：请选择别的输出文件夹"},
    {M::kOutputIsProjectFolder,
     "the output folder \"%s\" is the project folder \"%s\", where a project's file could "
     "replace one of the editor's; nothing was written: choose another output folder",
     "输出文件夹“%s”就是项目文件夹“%s”，项目的文件可能替换剪映自己的文件；什么也没有写：请选择别的"
     "输出文件夹"},
    {M::kSinceNotConvertible, "--since: '%s' is not a time this system can convert",
     "--since：这个系统无法换算时间“%s”"},
    {M::kMissingValue, "%s needs a value", "%s 需要一个值"},
    {M::kTakesOneValue, "%s takes one value; give it again for another",
     "%s 只接受一个值；要多个请重复这个选项"},
    {M::kNeedsOption, "%s goes with %s", "%s 只能和 %s 一起用"},
    {M::kNotWithClassic,
     "%s does not apply to --captions classic, which writes the window's file as it is",
     "%s 不能用于 --captions classic，它原样写出窗口程序的文件"},
    {M::kNotATimeOffset,
     "%s: '%s' is not a time (HH:MM:SS:FF, a number of seconds such as 3600s, or of "
     "milliseconds such as -500ms)",
     "%s：“%s”不是时间（HH:MM:SS:FF，或秒数如 3600s，或毫秒数如 -500ms）"},
    {M::kNotATrackList, "--tracks: '%s' is not a list of track numbers from 1 (e.g. 1,3)",
     "--tracks：“%s”不是从 1 起的轨道编号列表（例：1,3）"},
    {M::kBomNotForFormat, "--bom does not apply to --format %s", "--bom 不能用于 --format %s"},
    {M::kCsvRawNotForFormat, "--csv-raw does not apply to --format %s",
     "--csv-raw 不能用于 --format %s"},
    {M::kTakesOneDraft, "%s takes one draft", "%s 只能用于一个草稿"},
    {M::kNotACount, "%s: '%s' is not a whole number from %s", "%s：“%s”不是从 %s 起的整数"},
    {M::kKaraokeNotForFormat, "--karaoke applies to --format ass, vtt and lrc, not to %s",
     "--karaoke 只能用于 --format ass、vtt 和 lrc，不能用于 %s"},
    {M::kWordsNotForFormat, "--words needs a format with times; --format %s shows none",
     "--words 需要带时间的格式；--format %s 不显示时间"},

    {M::kCaptionWritten, "%s caption → %s", "%s 条字幕 → %s"},
    {M::kCaptionsWritten, "%s captions → %s", "%s 条字幕 → %s"},
    {M::kLeftOutAside, " (%s timeline segment(s) left out)", "（略过了 %s 个时间线片段）"},
    {M::kRefusedNoDraft, "refused: no draft_content.json or draft_info.json in \"%s\"",
     "已拒绝：“%s”里没有 draft_content.json 或 draft_info.json"},
    {M::kSkippedExists, "skipped: \"%s\" exists (--force replaces it)",
     "已跳过：“%s”已存在（--force 会替换它）"},
    {M::kSkippedNotAFile, "skipped: \"%s\" is there and is not a file; nothing replaces it",
     "已跳过：“%s”已存在但不是文件；不会替换它"},
    {M::kSkippedIsTheDraft, "skipped: \"%s\" is the project's draft; nothing replaces it",
     "已跳过：“%s”是项目的草稿；不会替换它"},
    {M::kEncryptedOutcome, "encrypted: %s", "已加密：%s"},
    {M::kRefused, "refused: %s", "已拒绝：%s"},
    {M::kRefusedNoTexts, "refused: the draft has no text materials (materials.texts)",
     "已拒绝：草稿没有文字素材（materials.texts）"},
    {M::kProject, "%s project: ", "%s 个项目："},
    {M::kProjects, "%s projects: ", "%s 个项目："},
    {M::kExportedCount, "%s exported", "%s 个已导出"},
    {M::kEncryptedCount, ", %s encrypted", "，%s 个已加密"},
    {M::kSkippedCount, ", %s skipped", "，%s 个已跳过"},
    {M::kRefusedCount, ", %s refused", "，%s 个被拒绝"},
    {M::kFailedCount, ", %s failed", "，%s 个失败"},
    {M::kFromPlaintextCopy, " (from the editor's plaintext copy %s of %s)",
     "（取自剪映的明文副本 %s，%s）"},

    {M::kListHeading, "name\tlast change\tcaptions\tform\tfolder",
     "名称\t最后修改\t字幕\t字幕形式\t文件夹"},
    // The forms as the editors' users know them: by the versions that write them.
    {M::kFormBracketed, "early JianYing, bracketed", "早期剪映方括号字幕"},
    {M::kFormMarkup, "JianYing 3.x", "剪映 3.x 字幕"},
    {M::kFormJson, "JianYing 5+ / CapCut", "剪映 5 及以后 / CapCut 字幕"},
    {M::kFormPlain, "plain text (JianYing for Mac)", "纯文本（Mac 版剪映）"},
    {M::kFormMixed, "mixed forms", "多种形式混合"},
    {M::kFormNone, "no captions", "没有字幕"},
    {M::kFormEncrypted, "encrypted", "已加密"},
    {M::kFormUnreadable, "unreadable", "无法读取"},
    {M::kFormEncryptedCopy, "encrypted, copy of %s", "已加密，副本 %s"},

    {M::kDoubleClickHelp,
     "tekora-export is Tekora's command line: it runs in Command Prompt or PowerShell, not by a\n"
     "double-click. Type cmd in the address bar of this folder's Explorer window, press Enter,\n"
     "and try, for example:\n"
     "\n"
     "  tekora-export.exe --list\n"
     "  tekora-export.exe --all --format srt --output-dir \"%USERPROFILE%\\Desktop\\captions\"\n"
     "  tekora-export.exe --format srt \"D:\\JianyingPro Drafts\\my project\"\n"
     "\n"
     "tekora-export.exe --help lists every option. Tekora.exe is the window.\n",
     "tekora-export 是 Tekora 的命令行程序：要在命令提示符或 PowerShell 里运行，不能双击使用。\n"
     "在这个文件夹的资源管理器地址栏里输入 cmd 并回车，然后试试：\n"
     "\n"
     "  tekora-export.exe --list\n"
     "  tekora-export.exe --all --format srt --output-dir \"%USERPROFILE%\\Desktop\\字幕\"\n"
     "  tekora-export.exe --format srt \"D:\\剪映草稿\\项目1\"\n"
     "\n"
     "tekora-export.exe --help 列出全部选项。窗口程序是 Tekora.exe。\n"},
    {M::kPressAKey, "Press any key to close this window.", "按任意键关闭此窗口。"},

    {M::kHelpDescription,
     "Writes the captions of a JianYing or CapCut draft (draft_content.json, or draft_info.json\n"
     "on macOS) into a new UTF-8 file in the current folder. By default it reads every editor's\n"
     "caption form along the timeline, one line per caption line, and names the file after the\n"
     "project (my project.txt). --captions classic writes the window's own file instead: one\n"
     "line per text material, only the bracketed captions <size=...>[words]</size> of early\n"
     "JianYing, named after the minute of the run: YYYY-MM-DDHHNNjy.txt is year, month, day,\n"
     "hour and minute, then \"jy\" (2026-12-150905jy.txt); a draft outside a project folder is\n"
     "named so too. DRAFT may also be a project folder, and several may be given.\n"
     "--list and --all find the editors' draft folders by themselves.",
     "把剪映或 CapCut 草稿（draft_content.json，Mac 上是 draft_info.json）的字幕写进当前文件夹里\n"
     "一个新的 UTF-8 文件。默认按时间轴读取各个剪映版本的字幕格式，字幕的每一行写成一行，文件以\n"
     "项目命名（我的项目.txt）。--captions classic 则写出窗口程序的文件：每个文字素材一行，只取\n"
     "早期剪映的方括号字幕 <size=...>[文字]</size>，文件以导出的时间命名：YYYY-MM-DDHHNNjy.txt\n"
     "依次是年、月、日、时、分，再加“jy”（2026-12-150905jy.txt）；不在项目文件夹里的草稿也这样\n"
     "命名。DRAFT 也可以是项目文件夹，也可以给多个。--list 和 --all 自己寻找剪映的草稿文件夹。"},
    {M::kHelpFooter,
     "Examples:\n"
     "  tekora-export draft_content.json\n"
     "  tekora-export --format srt --output-dir D:\\subtitles draft_content.json\n"
     "  tekora-export --captions classic draft_content.json\n"
     "  tekora-export --format vtt --stdout draft_content.json > captions.vtt\n"
     "  tekora-export --list\n"
     "  tekora-export --all --format srt --since 2026-12-01 --output-dir D:\\subtitles\n"
     "  tekora-export --format srt \"D:\\JianyingPro Drafts\\my project\"\n"
     "\n"
     "Not together: --stdout with --output-dir, --list, --all or several DRAFTs; --list with\n"
     "--all, --output-dir or DRAFTs; --all with DRAFTs. --since needs --all; --drafts-dir\n"
     "needs --list or --all.\n"
     "Subtitle options apply in this order: --words/--karaoke, --pair-tracks,\n"
     "--tracks/--split-tracks, --max-chars and --max-lines, --min-gap, --offset, --snap; they\n"
     "follow the timeline (not with --captions classic and txt); --split-tracks takes one DRAFT\n"
     "and no --stdout.\n"
     "The run's log lines go to standard output (to standard error with --stdout); notes and\n"
     "errors go to standard error.\n",
     "例子：\n"
     "  tekora-export draft_content.json\n"
     "  tekora-export --format srt --output-dir D:\\字幕 draft_content.json\n"
     "  tekora-export --captions classic draft_content.json\n"
     "  tekora-export --format vtt --stdout draft_content.json > captions.vtt\n"
     "  tekora-export --list\n"
     "  tekora-export --all --format srt --since 2026-12-01 --output-dir D:\\字幕\n"
     "  tekora-export --format srt \"D:\\剪映草稿\\项目1\"\n"
     "\n"
     "不能一起用：--stdout 和 --output-dir、--list、--all 或多个 DRAFT；--list 和 --all、\n"
     "--output-dir 或 DRAFT；--all 和 DRAFT。--since 需要 --all；--drafts-dir 需要 --list\n"
     "或 --all。\n"
     "字幕选项按此顺序生效：--words/--karaoke、--pair-tracks、--tracks/--split-tracks、\n"
     "--max-chars 和 --max-lines、--min-gap、--offset、--snap；它们按时间轴处理（不能用于\n"
     "--captions classic 的 txt）；--split-tracks 只能用于一个 DRAFT，不能和 --stdout 一起用。\n"
     "日志行写到标准输出（用 --stdout 时写到标准错误）；提示和错误写到标准错误。\n"},
    {M::kHelpUsageLabel, "Usage", "用法"},
    {M::kHelpOptionsLabel, "Options", "选项"},
    {M::kHelpPositionalsLabel, "Arguments", "参数"},
    {M::kHelpHelp, "show this help and exit", "显示这份说明后退出"},
    {M::kHelpVersion, "show the version and exit", "显示版本后退出"},
    {M::kHelpOutputDir,
     "folder that receives the file (default: the current folder);\n"
     "e.g. --output-dir D:\\subtitles",
     "接收文件的文件夹（默认：当前文件夹）；\n例：--output-dir D:\\字幕"},
    {M::kHelpFormat, "the file's format, txt by default; e.g. --format srt",
     "文件格式，默认 txt；例：--format srt"},
    {M::kHelpCaptions,
     "auto (the default): every editor's form, JSON text, markup or plain\n"
     "text, along the timeline; classic: the window's own file, one line per\n"
     "text material, bracketed captions only; e.g. --captions classic",
     "auto（默认）：按时间轴读取各个剪映版本的格式（JSON 文字、标记或\n"
     "纯文本）；classic：窗口程序的文件，每个文字素材一行，只取方括号\n"
     "字幕；例：--captions classic"},
    {M::kHelpStdout,
     "write the captions to standard output instead of a file; the log\n"
     "goes to standard error; e.g. --stdout --format srt",
     "把字幕写到标准输出而不是文件；日志写到标准错误；\n例：--stdout --format srt"},
    {M::kHelpList,
     "list the projects of the draft folders, newest first: name,\n"
     "last change, captions, their form, folder; e.g. --list",
     "列出草稿文件夹里的项目，最新的在前：名称、最后修改、\n字幕数、字幕格式、文件夹；例：--list"},
    {M::kHelpAll,
     "export every project of the draft folders, each into a file\n"
     "named after it; e.g. --all --format srt",
     "导出草稿文件夹里的每个项目，每个写进以项目命名的文件；\n例：--all --format srt"},
    {M::kHelpDraftsDir,
     "a draft folder (one folder per project) for --list and --all, instead\n"
     "of the editors' own; may be repeated; e.g. --drafts-dir D:\\drafts",
     "给 --list 和 --all 用的草稿文件夹（每个项目一个文件夹），代替剪映\n"
     "自己的；可以重复；例：--drafts-dir D:\\草稿"},
    {M::kHelpSince,
     "with --all: only projects changed since then (local time);\n"
     "e.g. --since 2026-12-01 or --since \"2026-12-01 18:30\"",
     "和 --all 一起：只导出此后修改过的项目（本地时间）；\n"
     "例：--since 2026-12-01 或 --since \"2026-12-01 18:30\""},
    {M::kHelpForce,
     "replace files that exist; otherwise a single export names its file\n"
     "\"... (2)\", and of several drafts a project whose file exists is\n"
     "skipped (--captions classic always replaces); e.g. --all --force",
     "替换已有的文件；不加时单个导出把文件命名为“… (2)”，多个草稿时\n"
     "文件已存在的项目会被跳过（--captions classic 总是替换）；\n例：--all --force"},
    {M::kHelpDraft, "draft files or project folders, e.g. draft_content.json",
     "草稿文件或项目文件夹，例：draft_content.json"},
    {M::kHelpPairTracks,
     "stack the captions of different text tracks that show together\n"
     "(bilingual subtitles) into one cue; e.g. --pair-tracks --format srt",
     "把同时显示的不同文字轨道的字幕（双语字幕）合成一条；\n例：--pair-tracks --format srt"},
    {M::kHelpTracks,
     "keep only these text tracks, numbered from 1 in the draft's order;\n"
     "e.g. --tracks 2 or --tracks 1,3",
     "只保留这些文字轨道，按草稿中的顺序从 1 编号；\n例：--tracks 2 或 --tracks 1,3"},
    {M::kHelpSplitTracks,
     "one file per text track, named NAME.1.srt, NAME.2.srt, ...;\n"
     "e.g. --split-tracks --format srt",
     "每条文字轨道一个文件，命名为 名称.1.srt、名称.2.srt……；\n例：--split-tracks --format srt"},
    {M::kHelpMaxChars,
     "no caption line longer than N characters as a reader sees them (a letter\n"
     "with its marks, an emoji, a flag: one each): broken at spaces, or between\n"
     "CJK characters, never at a no-break space; e.g. --max-chars 42",
     "字幕每行不超过 N 个字符（按读者看到的字符计：带附加符号的字母、表情、旗帜各算一个）：\n"
     "在空格处或中日韩文字之间换行，不在不换行空格处换行；\n例：--max-chars 42"},
    {M::kHelpMaxLines,
     "with --max-chars: a cue needing more lines is split into cues,\n"
     "its time shared by characters (a paired cue into cues that each show\n"
     "every track); e.g. --max-chars 42 --max-lines 2",
     "和 --max-chars 一起：需要更多行的字幕拆成几条，时间按字数分配\n"
     "（双语合并的字幕拆成的每一条都显示各轨道的文字）；\n"
     "例：--max-chars 42 --max-lines 2"},
    {M::kHelpMinGap,
     "end each cue at least F frames before the next of its track starts;\n"
     "e.g. --min-gap 2",
     "每条字幕至少在同一轨道的下一条开始前 F 帧结束；\n例：--min-gap 2"},
    {M::kHelpOffset,
     "shift every time: HH:MM:SS:FF (frames), seconds or milliseconds;\n"
     "e.g. --offset 01:00:00:00, --offset 3600s, --offset -500ms",
     "平移所有时间：HH:MM:SS:FF（帧）、秒或毫秒；\n"
     "例：--offset 01:00:00:00、--offset 3600s、--offset -500ms"},
    {M::kHelpSnap, "round start and end times to the nearest frame; e.g. --snap",
     "把开始和结束时间取整到最近的帧；例：--snap"},
    {M::kHelpBom,
     "begin the file with a UTF-8 byte-order mark (srt, vtt, lrc, txt;\n"
     "csv always has one); e.g. --bom --format srt",
     "文件以 UTF-8 字节顺序标记开头（srt、vtt、lrc、txt；csv 总是有）；\n"
     "例：--bom --format srt"},
    {M::kHelpCsvRaw,
     "CSV cells as typed, for scripts: a caption that starts with = + - @\n"
     "or a tab gets no ' before it; e.g. --csv-raw --format csv",
     "CSV 单元格按原样写出：以 = + - @ 或制表符开头的字幕前不加 '\n"
     "（供脚本读取，不用于电子表格）；例：--csv-raw --format csv"},
    {M::kHelpExitStatus, "Exit status:", "退出码："},
    {M::kExitExported,
     "exported; of several drafts, also a project skipped because its file exists",
     "已导出；多个草稿时，也包括因文件已存在而跳过的项目"},
    {M::kExitRefused,
     "a draft was refused: missing, unreadable, not text, not a draft, too large,\n"
     "     encrypted",
     "草稿被拒绝：不存在、无法读取、不是文本、不是草稿、太大或已加密"},
    {M::kExitUsage, "wrong arguments, or an output folder of the editor's",
     "参数错误，或输出文件夹是剪映自己的文件夹"},
    {M::kExitUnexpected,
     "the file could not be written (not created, disk full, out of memory) or something\n"
     "     unexpected; for --captions classic also a draft unreadable or not UTF-8",
     "文件无法写出（无法创建、磁盘已满或内存不足）或意外的错误；\n"
     "     --captions classic 在草稿无法读取或不是 UTF-8 时也是这个退出码"},
    {M::kHelpOnly,
     "keep one kind of text: captions (the caption track: speech\n"
     "recognised, imported, lyrics) or text (added with the text tool);\n"
     "e.g. --only captions",
     "只保留一类文字：captions（字幕轨道：识别的、导入的字幕和歌词）\n"
     "或 text（用文本工具添加的文字）；例：--only captions"},
    {M::kHelpWords,
     "one cue per word of the recognised captions (their word timings);\n"
     "e.g. --words --format srt",
     "识别字幕的每个词一条（按逐字时间）；\n例：--words --format srt"},
    {M::kHelpKaraoke,
     "the word timings inside each caption: ASS \\k, WebVTT and LRC word\n"
     "times; e.g. --karaoke --format ass",
     "在每条字幕里写出逐字时间：ASS 的 \\k、WebVTT 和 LRC 的逐字时间；\n"
     "例：--karaoke --format ass"},
    {M::kHelpConvert,
     "convert the captions' Chinese characters as they are read, with OpenCC,\n"
     "before any other step (--max-chars counts the converted text);\n"
     "e.g. --convert s2tw. CONFIG is one of:",
     "读取字幕时用 OpenCC 转换简繁汉字，先于其他步骤（--max-chars 按转换后的文字计数）；\n"
     "例：--convert s2tw。CONFIG 可以是："},
    {M::kConvertS2T, "Simplified to Traditional (OpenCC's standard characters)",
     "简体到繁体（OpenCC 标准字形）"},
    {M::kConvertS2TW, "Simplified to Traditional, Taiwan's character forms",
     "简体到繁体，台湾字形"},
    {M::kConvertS2TWP, "Simplified to Traditional, Taiwan's forms and words (软件→軟體)",
     "简体到繁体，台湾字形和用语（软件→軟體）"},
    {M::kConvertS2HK, "Simplified to Traditional, Hong Kong's character forms",
     "简体到繁体，香港字形"},
    {M::kConvertT2S, "Traditional (OpenCC's standard characters) to Simplified",
     "繁体（OpenCC 标准字形）到简体"},
    {M::kConvertTW2S, "Traditional of Taiwan to Simplified", "台湾繁体到简体"},
    {M::kConvertTW2SP, "Traditional of Taiwan to Simplified, mainland words (軟體→软件)",
     "台湾繁体到简体，转为大陆用语（軟體→软件）"},
    {M::kConvertHK2S, "Traditional of Hong Kong to Simplified", "香港繁体到简体"},
    {M::kDictionaryMissing,
     "the Chinese conversion needs \"%s\", which is not in %s: reinstall Tekora",
     "简繁转换需要的“%s”不在 %s 中：请重新安装 Tekora"},
    {M::kDictionaryUnreadable, "cannot read the Chinese conversion's file \"%s\": %s",
     "无法读取简繁转换的文件“%s”：%s"},
    {M::kDictionaryNotUnderstood,
     "\"%s\" is not a Chinese conversion's configuration this program reads (%s)",
     "“%s”不是本程序能读取的简繁转换配置（%s）"},
    {M::kConversionNotBuilt, "this build of Tekora has no Chinese conversion (--convert)",
     "这个版本的 Tekora 没有简繁转换（--convert）"},
    {M::kWebOptionNotHere,
     "the page exports one draft into one file: --all, --list, --output-dir, --force and "
     "--split-tracks are for the command line",
     "网页一次把一个草稿导出为一个文件：--all、--list、--output-dir、--force 和 --split-tracks "
     "请在命令行中使用"},
};

std::string_view Pattern(Language language, Message message) {
  const MessageText& row = kCatalogue.at(static_cast<std::size_t>(message));
  return language == Language::Chinese ? row.chinese : row.english;
}

}  // namespace

std::string Filled(std::string_view pattern, std::span<const std::string_view> arguments) {
  std::string text;
  std::size_t next = 0;
  for (std::size_t at = 0; at < pattern.size();) {
    const std::size_t mark = pattern.find("%s", at);
    text.append(pattern.substr(at, mark - at));
    if (mark == std::string_view::npos) break;
    if (next < arguments.size()) text.append(arguments[next++]);
    at = mark + 2;
  }
  return text;
}

Language LanguageOfLocale(std::string_view locale) {
  const bool chinese = locale.size() >= 2 && (locale[0] == 'z' || locale[0] == 'Z') &&
                       (locale[1] == 'h' || locale[1] == 'H') &&
                       (locale.size() == 2 || locale[2] == '_' || locale[2] == '-' ||
                        locale[2] == '.' || locale[2] == '@');
  return chinese ? Language::Chinese : Language::English;
}

const std::vector<MessageText>& MessageCatalogue() { return kCatalogue; }

std::string Say(Language language, Message message,
                std::initializer_list<std::string_view> arguments) {
  return Filled(Pattern(language, message), {arguments.begin(), arguments.size()});
}

std::string Note::In(Language language) const {
  std::vector<std::string> said;
  said.reserve(then.size());
  for (const Note& note : then) said.push_back(note.In(language));
  std::vector<std::string_view> views(arguments.begin(), arguments.end());
  views.insert(views.end(), said.begin(), said.end());
  return Filled(Pattern(language, message), views);
}

}  // namespace tekora
