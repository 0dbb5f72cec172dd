/*
 * Decides the answer to one request frame. The script is asked first and may silence or NAK the
 * frame before the printer is touched. Otherwise a frame with the same bytes as the last one
 * answered gets its stored outcome again, while a new one is executed or refused. The outcome is
 * then built into a reply, spoilt as the plan asks, and remembered for the next call.
 */
#include "core/frame_responder.h"

#include "core/byte_display.h"
#include "core/reply_faults.h"

namespace vprinter {
namespace {

std::string Notes(const FaultPlan& plan) {
    if (plan.notes.empty()) {
        return {};
    }
    std::string text = "; script:";
    for (const auto& note : plan.notes) {
        text += " " + note;
    }
    return text;
}

}  // namespace

Answer FrameResponder::Respond(const RequestFrame& request) {
    const FaultPlan plan = script_.PlanFor(request.command);
    const std::string head = "rx SEQ=" + std::to_string(request.seq) +
                             " CMD=" + std::to_string(request.command) +
                             " DATA=" + ShowBytes(request.data);
    Answer answer;
    // Silence wins over NAK. Both leave last_ as it was, so a new frame met this way is still
    // carried out when the host sends it again.
    if (plan.silent) {
        answer.silent = true;
        answer.log = head + " => no answer" + Notes(plan);
        return answer;
    }
    if (plan.nak) {
        answer.nak = true;
        answer.log = head + " => NAK" + Notes(plan);
        return answer;
    }

    answer.repeat = IsLastFrame(request.wire);
    // A reference, so the changes below land in the returned answer.
    CommandOutcome& outcome = answer.outcome;
    std::string what;
    if (answer.repeat) {
        // A re-sent frame the printer already carried out: answer again, print nothing twice.
        outcome = last_->outcome;
        outcome.paper.reset();
        what = "repeated reply (already executed)";
    } else {
        // A scripted error replaces the execution, whereas scripted fields and status only
        // overwrite the result of a command already carried out. None of the three affects a
        // repeat.
        if (plan.error) {
            outcome = printer_.Refuse(plan.error->first, plan.error->second);
        } else {
            outcome = printer_.Execute(request.command, request.data);
        }
        if (plan.fields) {
            outcome.reply_data = *plan.fields;
        }
        if (plan.status) {
            outcome.status = *plan.status;
        }
        what = "reply";
    }

    const ReplyFrame reply{request.seq, request.command, outcome.reply_data, outcome.status};
    answer.frame = SpoilReply(reply, plan);
    if (plan.late_duplicate) {
        // Has to run before last_ is replaced below, because it takes last_ for the exchange
        // before this one.
        answer.late = LateDuplicate(request, outcome);
    }
    if (!answer.repeat) {
        earlier_reply_ = last_ ? last_->reply_frame : std::string();
        // Keeps the unspoilt reply, not the frame as sent, so a fault does not carry over into a
        // later duplicate. The old reply must be saved first.
        last_ = Executed{request.wire, outcome, BuildReplyFrame(reply)};
    }
    answer.delay_ms = plan.delay_ms;
    answer.syn_ms = plan.syn_ms;
    answer.syn_every_ms = plan.syn_every_ms;
    answer.noise = NoiseBytes(plan.noise_bytes);
    answer.log = head + " => " + what + " DATA=" + ShowBytes(outcome.reply_data) +
                 " STATUS=" + ShowStatus(outcome.status) + Notes(plan);
    return answer;
}

std::string FrameResponder::LateDuplicate(const RequestFrame& request,
                                          const CommandOutcome& outcome) const {
    const bool repeat = IsLastFrame(request.wire);
    // For a repeat, last_ is this very exchange, so the one before it is in earlier_reply_.
    const std::string& earlier = repeat ? earlier_reply_ : (last_ ? last_->reply_frame : "");
    if (!earlier.empty()) {
        return earlier;
    }
    // Nothing was answered before: make up the answer an exchange before this one would have had.
    return BuildReplyFrame(
        ReplyFrame{PreviousSeq(request.seq), request.command, outcome.reply_data, outcome.status});
}

}  // namespace vprinter
