// The wallet program's version, as --version prints it.
#pragma once

#include <string_view>

namespace rilo::wallet {

inline constexpr std::string_view WALLET_VERSION = "0.1.0";

}  // namespace rilo::wallet
