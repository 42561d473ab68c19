#pragma once
// Sizes of the interface map's picture, in its units (pixels at 100%),
// shared by the steps of its layout.

namespace varnelix::map_layout {

inline constexpr double kRowPitch = 22;       // one nucleotide (or base pair) per row
inline constexpr double kBoxHeight = 16;
inline constexpr double kBoxPitch = 20;       // boxes of a lane, one below the other
inline constexpr double kCharWidth = 6.7;     // of the 11-unit monospace font of the labels
inline constexpr double kBoxPadding = 8;
inline constexpr double kColumnWidth = 72;    // phosphate, sugar and base of one nucleotide
inline constexpr double kPairGap = 12;        // between the bases of a pair
inline constexpr double kLaneGap = 56;        // between the columns and the first lane of boxes: room for the lines
inline constexpr double kLaneSpacing = 14;
inline constexpr double kLadderSpacing = 28;
inline constexpr double kHeaderHeight = 30;   // the chain names above the columns
inline constexpr double kTop = 56;            // the legend above the ladders
inline constexpr double kMargin = 12;

}  // namespace varnelix::map_layout
