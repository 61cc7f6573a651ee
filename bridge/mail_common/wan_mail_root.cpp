#include "bridge/mail_common/wan_mail_root.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "src/mail_common/push/push_interfaces.h"

// The forwarders that follow the rules are generated (wan_mail_root_ops.cpp,
// from wan_mail_root.proxy.json); here is the instruction a push service
// takes from the Qt side.

namespace {

// The core's instruction over one of the Qt side, carried out on the GUI
// thread; its type is read once, when it is added.
class InstructionAdapter final : public zorvel_gen::SystemInstruction {
public:
    InstructionAdapter(std::shared_ptr<WANSystemInstruction> instruction, int32_t type)
        : instruction_(std::move(instruction)), type_(type) {}
    int32_t type() override { return type_; }
    void ExecuteInstruction(const std::string& address, const std::string& params) override {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        bridge::deliver(app, [instruction = instruction_, address = bridge::toQString(address),
                              params = bridge::toQString(params)] {
            bridge::guardedVoid("SystemInstruction.ExecuteInstruction",
                                [&] { instruction->ExecuteInstruction(address, params); });
        });
    }

private:
    const std::shared_ptr<WANSystemInstruction> instruction_;
    const int32_t type_;
};

}  // namespace

void WANPushService::AddSystemInstruction(const std::shared_ptr<WANSystemInstruction>& instruction) {
    if (!instruction) return;
    // The core's own instruction goes back to the core unwrapped.
    if (auto own = std::dynamic_pointer_cast<WANCoreSystemInstruction>(instruction)) {
        if (!own->core()) return;
        bridge::guardedVoid("PushService.AddSystemInstruction",
                            [&] { bridge::need(core_)->AddSystemInstruction(own->core()); });
        return;
    }
    const int32_t type = bridge::guarded("SystemInstruction.type", [&] { return instruction->type(); });
    bridge::guardedVoid("PushService.AddSystemInstruction", [&] {
        bridge::need(core_)->AddSystemInstruction(std::make_shared<InstructionAdapter>(instruction, type));
    });
}
