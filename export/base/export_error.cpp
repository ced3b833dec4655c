/*
 * Rethrows the exception being handled to sort it by type, with ExportError caught before its base
 * std::exception so that its class name is kept.
 */
#include "export/base/export_error.h"

#include <exception>
#include <new>

namespace tekora {

std::string CurrentErrorLine() {
  try {
    throw;
  } catch (const ExportError& error) {
    return error.ClassName() + ": " + error.what();
  } catch (const std::bad_alloc&) {
    return "EOutOfMemory: Out of memory";
  } catch (const std::exception& error) {
    return std::string("Exception: ") + error.what();
  } catch (...) {
    return "Exception: unknown";
  }
}

}  // namespace tekora
