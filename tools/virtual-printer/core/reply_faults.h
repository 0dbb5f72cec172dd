#pragma once

#include <array>
#include <string>

#include "core/fault_script.h"
#include "core/wire_frame.h"

namespace vprinter {

// The faults that spoil the reply frame itself, each alone enough for a host to refuse it.
inline constexpr std::array<FaultKind, 10> kReplyFrameFaults = {
    FaultKind::kBadLen,      FaultKind::kBadLenByte, FaultKind::kBadBcc, FaultKind::kBadBccByte,
    FaultKind::kNoEot,       FaultKind::kNoEnq,      FaultKind::kNoEtx,  FaultKind::kWrongSeq,
    FaultKind::kPreviousSeq, FaultKind::kWrongCmd,
};

// Sequence numbers run from 32 to 255 and start again at 32.
unsigned char NextSeq(unsigned char seq);
unsigned char PreviousSeq(unsigned char seq);

// The reply frame as the plan wants it sent: under another SEQ or CMD, with one of its fixed
// parts spoilt. Apart from the fault named, the frame is sound: where a fault lies inside the
// summed bytes the checksum is made for the bytes as sent.
std::string SpoilReply(const ReplyFrame& reply, const FaultPlan& plan);

// The bytes a noise fault puts on the line ahead of the reply.
std::string NoiseBytes(unsigned count);

}  // namespace vprinter
