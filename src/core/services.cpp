#include "core/services.h"

namespace fennick {
namespace {
Services services;
}

Services& Svc() { return services; }
void ResetServices() { services = Services{}; }
std::string NotAvailableText(const char* what) { return std::string(what) + " not available"; }

}  // namespace fennick
