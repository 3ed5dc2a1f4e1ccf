/*
 * Holds the program's single WebAccessService and registers it with the core by pointer, so the
 * core uses it without owning it.
 */
#include "program/web/WebAccessWiring.h"

#include "program/ProgramCore.h"
#include "program/web/WebAccessService.h"

namespace qv {

WebAccessWiring::WebAccessWiring() : m_service(std::make_unique<WebAccessService>()) {}
WebAccessWiring::~WebAccessWiring() = default;

void WebAccessWiring::installInto(ProgramCore& core) { core.addService(m_service.get()); }

WebAccessService& WebAccessWiring::service() { return *m_service; }

}  // namespace qv
