#include "engine/socket_chip.h"

#include <map>
#include <string>
#include <utility>

namespace fennick {
namespace {

using Key = std::pair<int, std::string>;

std::map<Key, SocketChip::Bytes, std::less<>>& Facts() {
    static std::map<Key, SocketChip::Bytes, std::less<>> facts;
    return facts;
}

Key KeyOf(std::string_view key, int socket) { return {socket, std::string(key)}; }

}  // namespace

int SocketChip::Fact(std::string_view key, Bytes& out, const Reader& read, int socket) {
    auto& facts = Facts();
    const auto it = facts.find(KeyOf(key, socket));
    if (it != facts.end()) {
        out = it->second;
        return 1;
    }
    Bytes got;
    const int r = read(got);
    if (r != 1) return r;
    out = got;
    facts[KeyOf(key, socket)] = std::move(got);
    return 1;
}

int SocketChip::Byte(std::string_view key, std::size_t index, std::uint8_t& out, const Reader& read, int socket) {
    Bytes bytes;
    const int r = Fact(key, bytes, read, socket);
    if (r != 1) return r;
    if (index >= bytes.size()) return -1;
    out = bytes[index];
    return 1;
}

void SocketChip::Note(std::string_view key, Bytes bytes, int socket) { Facts()[KeyOf(key, socket)] = std::move(bytes); }

bool SocketChip::Known(std::string_view key, int socket) { return Facts().count(KeyOf(key, socket)) != 0; }

void SocketChip::Forget(std::string_view key, int socket) { Facts().erase(KeyOf(key, socket)); }

void SocketChip::Clear() { Facts().clear(); }

}  // namespace fennick
