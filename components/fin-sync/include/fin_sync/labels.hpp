// fin_sync/labels.hpp: the constants every computer of a household must share. The magics open
// the files, the labels go into key derivation, additional data and the safety phrase's digest,
// and the word list spells the phrase. Changing any of them breaks every existing household:
// new files would not open on older copies, invites would not open, and the two screens would
// show different phrases. The golden tests pin each value.
#pragma once
#include <array>
#include <string_view>

namespace fin_sync::labels {

// First four bytes of each file kind, with its format version.
inline constexpr std::string_view kChangeMagic = "MCH2";    // change and snapshot files
inline constexpr std::string_view kChangeMagicV1 = "MCH1";  // the first form, still read
inline constexpr std::string_view kInviteMagic = "MCI1";    // "invite.mci"
inline constexpr std::string_view kJoinMagic = "MCJ1";      // "join.mcj"
inline constexpr std::string_view kMembersMagic = "MCM1";   // "members.mcm"

// Begins the additional data of change and snapshot files, of the first form and of today's.
inline constexpr std::string_view kChangeLabel = "marlow-change-v1";
inline constexpr std::string_view kChangeLabelV2 = "marlow-change-v2";
// Begins the additional data of a roster's body.
inline constexpr std::string_view kMembersLabel = "marlow-members-v1";
// Hashed with "|" and the 16 code bytes into the invite file's key (16 bytes).
inline constexpr std::string_view kInviteKeyLabel = "marlow-invite-v1";
// Additional data of every invite file (13 bytes).
inline constexpr std::string_view kInviteDataLabel = "marlow-mci-v1";
// Begins the input of the safety phrase's digest (16 bytes).
inline constexpr std::string_view kSafetyLabel = "marlow-safety-v1";

// The word at position i stands for the byte value i. 256 distinct words of 3 to 8 letters a-z,
// chosen to be told apart when read aloud.
inline constexpr std::array<std::string_view, 256> kSafetyWords = {
    "acorn",   "album",   "amber",    "anchor",  "angle",   "ankle",   "apple",   "apron",
    "arena",   "arrow",   "atlas",    "attic",   "autumn",  "badge",   "bagel",   "baker",
    "bamboo",  "banana",  "banjo",    "barn",    "basket",  "beach",   "beacon",  "bean",
    "beard",   "beaver",  "bell",     "bench",   "berry",   "bicycle", "bird",    "biscuit",
    "blanket", "blossom", "boat",     "bonnet",  "book",    "boot",    "bottle",  "bowl",
    "branch",  "bread",   "brick",    "bridge",  "brook",   "broom",   "bubble",  "bucket",
    "buffalo", "bundle",  "butter",   "button",  "cabin",   "cactus",  "camel",   "camera",
    "candle",  "canoe",   "canyon",   "carpet",  "carrot",  "castle",  "cedar",   "cello",
    "chalk",   "cherry",  "chess",    "chimney", "cliff",   "clock",   "cloud",   "clover",
    "coast",   "cocoa",   "coffee",   "comet",   "copper",  "coral",   "corn",    "cotton",
    "coyote",  "crane",   "crayon",   "cricket", "crystal", "cupcake", "curtain", "daisy",
    "desert",  "diamond", "dolphin",  "donkey",  "dragon",  "drum",    "eagle",   "easel",
    "echo",    "ember",   "engine",   "falcon",  "feather", "fern",    "ferry",   "fiddle",
    "field",   "finch",   "flag",     "flame",   "flute",   "forest",  "fossil",  "fountain",
    "fox",     "galaxy",  "garden",   "garlic",  "gecko",   "ginger",  "glacier", "globe",
    "goose",   "grape",   "gravel",   "guitar",  "hammer",  "harbor",  "harp",    "hazel",
    "helmet",  "heron",   "hill",     "honey",   "horizon", "hornet",  "igloo",   "island",
    "ivory",   "jacket",  "jaguar",   "jelly",   "jungle",  "kayak",   "kettle",  "kitten",
    "koala",   "ladder",  "lagoon",   "lantern", "lemon",   "lily",    "lion",    "lizard",
    "lobster", "magnet",  "mango",    "maple",   "marble",  "meadow",  "melon",   "meteor",
    "mirror",  "mitten",  "monkey",   "moose",   "muffin",  "needle",  "nest",    "noodle",
    "oasis",   "ocean",   "olive",    "onion",   "orange",  "orchid",  "otter",   "owl",
    "paddle",  "palace",  "panda",    "paper",   "parrot",  "peach",   "peanut",  "pebble",
    "pelican", "pencil",  "pepper",   "piano",   "pickle",  "pigeon",  "pillow",  "pine",
    "planet",  "plum",    "pocket",   "pony",    "poppy",   "potato",  "prairie", "puzzle",
    "quail",   "quartz",  "quilt",    "rabbit",  "radish",  "rain",    "raven",   "ribbon",
    "river",   "robin",   "rocket",   "saddle",  "salmon",  "sandal",  "scarf",   "seal",
    "shadow",  "shell",   "silver",   "sketch",  "sled",    "snail",   "sparrow", "spider",
    "spoon",   "spruce",  "statue",   "stone",   "sugar",   "summer",  "sunset",  "swan",
    "teapot",  "thistle", "thunder",  "tiger",   "tomato",  "topaz",   "tractor", "trumpet",
    "tulip",   "turtle",  "umbrella", "valley",  "velvet",  "violin",  "walnut",  "walrus",
    "whale",   "willow",  "window",   "winter",  "wizard",  "yogurt",  "zebra",   "zipper",
};

}  // namespace fin_sync::labels
