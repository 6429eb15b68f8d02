#pragma once

#include <cstddef>
#include <cstdint>

// Every size a peer can send is bounded here, once, and both the encoder and the decoder check them.
namespace roomnet {

// The version this build speaks and the older one it still accepts (peers that predate the
// application-id check in the handshake).
inline constexpr uint16_t PROTOCOL_VERSION = 2;
inline constexpr uint16_t LEGACY_PROTOCOL_VERSION = 1;

// Packets: a client may send at most this much in one packet; servers send bigger late-joiner snapshots.
inline constexpr size_t MAX_CLIENT_PACKET_BYTES = 16 * 1024;
inline constexpr size_t MAX_SERVER_PACKET_BYTES = 1024 * 1024;
inline constexpr size_t MAX_MESSAGE_BYTES = 64 * 1024;
// Unreliable bundles stay inside one datagram so that a lost fragment never costs a whole bundle.
inline constexpr size_t UNRELIABLE_BUNDLE_BYTES = 1100;
inline constexpr size_t RELIABLE_BUNDLE_BYTES = 16 * 1024;

// Values.
inline constexpr size_t MAX_STRING_BYTES = 4096;
inline constexpr size_t MAX_ARRAY_ITEMS = 1024;
inline constexpr size_t MAX_TABLE_ENTRIES = 256;
inline constexpr size_t MAX_VALUE_DEPTH = 6;
inline constexpr size_t MAX_CUSTOM_BYTES = 1024;
// Custom type codes the application may register; the codes above are the protocol's own kinds.
inline constexpr int8_t MAX_CUSTOM_TYPE_CODE = 99;

// Names: room names, property keys, nicknames, user ids, remote-call methods, templates, levels.
inline constexpr size_t MAX_NAME_BYTES = 64;
inline constexpr size_t MAX_USER_ID_BYTES = 128;
inline constexpr size_t MAX_MESSAGE_TEXT_BYTES = 256;
inline constexpr size_t MAX_ADDRESS_BYTES = 256;

// Rooms.
inline constexpr uint32_t MAX_ROOM_MEMBERS = 255;
inline constexpr size_t MAX_LOBBY_KEYS = 32;
inline constexpr size_t MAX_ROOM_PROPERTY_BYTES = 32 * 1024;
inline constexpr size_t MAX_PLAYER_PROPERTY_BYTES = 4 * 1024;
inline constexpr size_t MAX_ROOM_OBJECTS = 2048;
// What a room's network objects may hold together, by encoded size (templates, poses and data).
inline constexpr size_t MAX_ROOM_OBJECT_BYTES = 1024 * 1024;
inline constexpr size_t MAX_RPC_ARGS = 1024;
inline constexpr size_t MAX_STREAM_ITEMS = 32;
inline constexpr size_t MAX_STREAM_BYTES = 512;
inline constexpr size_t MAX_INSTANTIATE_DATA_ITEMS = 64;
// Each actor owns the view ids actor * VIEW_IDS_PER_ACTOR + 1 ... + VIEW_IDS_PER_ACTOR - 1; ids below
// VIEW_IDS_PER_ACTOR belong to the scene.
inline constexpr int32_t VIEW_IDS_PER_ACTOR = 1000;

// Lists.
inline constexpr size_t MAX_REGIONS = 64;
inline constexpr size_t MAX_ROOMS_PER_LIST_MESSAGE = 256;

}  // namespace roomnet
