#include "app/main_navigation_filter.hpp"

#include "app/navigation_policy.hpp"
#include "services/opener.hpp"

namespace lumivane::app {

bool MainNavigationFilter::operator()(const std::string& address) const {
  return allow_navigation(address, [this](const std::string& external) {
    // A failure to open is ignored: the navigation is cancelled all the same.
    (void)app_.service<services::Opener>("opener").open_url(external);
  });
}

}  // namespace lumivane::app
