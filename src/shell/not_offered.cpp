#include "shell/not_offered.hpp"

#include <string>

namespace lumivane::shell {

void reject_not_offered(const Reply& reply, std::string_view group, std::string_view command) {
  reply.reject("plugin:" + std::string(group) + "|" + std::string(command) +
               " is not offered by this shell");
}

}  // namespace lumivane::shell
