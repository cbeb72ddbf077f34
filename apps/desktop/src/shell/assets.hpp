// assets.hpp: the page bundle, embedded in the program at build time. No page file is read
// from disk at run time.
#pragma once
#include <span>
#include <string_view>

namespace marlow_desktop_lib::shell {

struct Asset {
  std::string_view path;        // "/index.html", "/assets/index-3f2a.js", ...
  std::string_view media_type;  // "text/html; charset=utf-8", ...
  std::string_view bytes;
};

// Every file of the built bundle (generated from the build's output).
std::span<const Asset> page_assets();

// The file served for a request path: "/" is "/index.html"; none for anything else unknown.
const Asset* find_asset(std::span<const Asset> assets, std::string_view path);

}  // namespace marlow_desktop_lib::shell
