#pragma once
// Finds the lines of a saved list and, in each, where its cells end: every CR LF, and every
// separator "←→" (GBK A1FB A1FA) that starts on a GBK character boundary. A CR LF ends a line
// wherever it stands: no GBK character has CR as its second byte, so a lead byte just before one is
// a lone byte (a cut character), not the start of a character that would hide the line end.
//
// 32 or 16 positions are looked at together where the processor allows it: whole separators and
// line ends by their bytes, so that neither the trail bytes of Chinese text nor the separator's
// second half ever come up as candidates; whether a separator starts on a character boundary by
// how far into its run of lead-range bytes it stands (an even offset: it does), worked out for the
// whole block at once from the block's bit mask. A NUL byte reads as a blank: the scanner writes the blank
// into the text. Along the way it notes the lines whose cells hold a lone CR or LF or the separator's first
// half, which a save has to look at more closely.

#include <cstddef>
#include <cstdint>
#include <span>

namespace dropship {

struct ScannedLine {
    std::size_t start;                       // first byte of the line
    std::size_t end;                         // its CR, or the end of the text
    std::span<const std::uint32_t> cellEnds; // where the first separators start, from start on
    std::size_t separators;                  // how many the line holds: may be more than cellEnds
    bool plain; // no lone CR or LF, no "←" (the separator's first half) but the separators' own
};

class LineSink {
  public:
    virtual void line(const ScannedLine& line) = 0;

  protected:
    ~LineSink() = default;
};

// How many positions the scan looks at together: as many as the processor allows, or fewer (the
// same results on a processor without the wider instructions; tests use it).
enum class ScanWidth { Widest, Sixteen, One };

// Hands every line of text to sink, in order, with the ends of up to columns cells. text holds
// whole lines, each ended by CR LF; with final, the last one may lack it. Returns the number of NUL
// bytes turned into blanks.
std::size_t scanListLines(char* text, std::size_t size, bool final, std::size_t columns, LineSink& sink,
                          ScanWidth width = ScanWidth::Widest);

} // namespace dropship
