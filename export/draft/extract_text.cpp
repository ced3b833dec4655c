#include "export/draft/extract_text.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tekora {
namespace {

// The caption sits in brackets right after the tag's ">" and right before "</size>". Line
// breaks may occur in the tag's attributes ([^>]) but not in the caption ("."), so a caption
// split over lines is skipped and a later tag may match instead.
constexpr std::string_view kMarkupPattern = R"(<size=[^>]*>\[(.*?)\]</size>)";

// Large enough for any caption the JIT code meets; it grows on demand up to the maximum.
constexpr PCRE2_SIZE kJitStackStart = PCRE2_SIZE{32} * 1024;
constexpr PCRE2_SIZE kJitStackMax = PCRE2_SIZE{8} * 1024 * 1024;

// PCRE2's default limits (ten million steps) end the search of a `content` of ten million
// characters, which a draft can hold. The JIT code counts at most one step per byte of the text
// and a draft is under 2 GiB, so the largest limit never cuts a search short; the interpreter's
// depth and heap limits go to their maximum too, leaving only memory itself as its bound.
void RemoveSearchLimits(pcre2_match_context* context) {
  pcre2_set_match_limit(context, UINT32_MAX);
  pcre2_set_depth_limit(context, UINT32_MAX);
  pcre2_set_heap_limit(context, UINT32_MAX);
}

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const noexcept {
    Free(p);
  }
};
using CompileContext = std::unique_ptr<pcre2_compile_context, Deleter<pcre2_compile_context_free>>;
using Code = std::unique_ptr<pcre2_code, Deleter<pcre2_code_free>>;
using MatchData = std::unique_ptr<pcre2_match_data, Deleter<pcre2_match_data_free>>;
using MatchContext = std::unique_ptr<pcre2_match_context, Deleter<pcre2_match_context_free>>;
using JitStack = std::unique_ptr<pcre2_jit_stack, Deleter<pcre2_jit_stack_free>>;

std::string Pcre2Message(int code) {
  PCRE2_UCHAR text[256];
  if (pcre2_get_error_message(code, text, sizeof text) < 0) return "error " + std::to_string(code);
  return reinterpret_cast<const char*>(text);
}

Code CompilePattern() {
  CompileContext context(pcre2_compile_context_create(nullptr));
  if (!context) throw std::bad_alloc();
  // Any Unicode line ending counts as a newline, so "." stops at CR, LF, VT, FF, NEL, LS, PS.
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kMarkupPattern.data()),
                          kMarkupPattern.size(), PCRE2_UTF, &error, &offset, context.get()));
  if (!code) {
    throw std::runtime_error("The markup pattern does not compile: " + Pcre2Message(error));
  }
  return code;
}

}  // namespace

struct CaptionMatcher::Compiled {
  Code code = CompilePattern();
  MatchData match{pcre2_match_data_create_from_pattern(code.get(), nullptr)};
  MatchContext context{pcre2_match_context_create(nullptr)};
  JitStack jitStack;
  bool jit = false;

  Compiled() {
    if (!match || !context) throw std::bad_alloc();
    RemoveSearchLimits(context.get());
    // No JIT on some platforms (or with JIT disabled at build time): the interpreter gives the
    // same matches, only slower.
    jit = pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) == 0;
    if (jit) {
      jitStack.reset(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
      if (jitStack) pcre2_jit_stack_assign(context.get(), nullptr, jitStack.get());
    }
  }

  int Match(std::string_view text, std::uint32_t extraOptions) {
    // The text comes from a validated UTF-8 document, so PCRE2's own UTF check is skipped.
    return pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                       PCRE2_NOTEMPTY | PCRE2_NO_UTF_CHECK | extraOptions, match.get(),
                       context.get());
  }
};

CaptionMatcher::CaptionMatcher() : compiled_(std::make_unique<Compiled>()) {}
CaptionMatcher::~CaptionMatcher() = default;
CaptionMatcher::CaptionMatcher(CaptionMatcher&&) noexcept = default;
CaptionMatcher& CaptionMatcher::operator=(CaptionMatcher&&) noexcept = default;

std::optional<std::string_view> CaptionMatcher::FindCaption(std::string_view html) {
  int result = compiled_->Match(html, 0);
  // A JIT stack too small for a giant caption: the interpreter keeps its frames on the heap.
  if (result == PCRE2_ERROR_JIT_STACKLIMIT) result = compiled_->Match(html, PCRE2_NO_JIT);
  if (result == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (result < 0) {
    throw std::runtime_error("The caption markup could not be searched: " + Pcre2Message(result));
  }
  const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(compiled_->match.get());
  return html.substr(bounds[2], bounds[3] - bounds[2]);
}

std::string_view ExtractText(std::string_view html) { return CaptionMatcher().ExtractText(html); }

}  // namespace tekora
