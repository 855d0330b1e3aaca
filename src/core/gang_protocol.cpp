#include "core/gang_protocol.h"

namespace fennick {
namespace {

struct StepName {
    int op;
    const char* starting;
    const char* name;
};

constexpr StepName kSteps[] = {
    {0, "Blank checking...", "Blank check"},  {1, "Programming...", "Program"}, {2, "Reading...", "Read"},
    {3, "Verifying...", "Verification"},      {5, "Erasing...", "Erase"},       {6, "Securing...", "Security"},
    {22, "Vector testing...", "Vector test"},
};

constexpr int kSecurityOp = 6;

const StepName* Find(int op) {
    for (const StepName& s : kSteps)
        if (s.op == op) return &s;
    return nullptr;
}

}  // namespace

std::string GangStepStartText(int opCode, bool memoryDevice) {
    if (opCode == kSecurityOp && memoryDevice) return "Protecting...";
    const StepName* s = Find(opCode);
    return s ? s->starting : "";
}

std::string GangStepResultText(int opCode, int result, bool memoryDevice) {
    const StepName* s = Find(opCode);
    if (!s) return "";
    std::string text = opCode == kSecurityOp && memoryDevice ? "Protection" : s->name;
    if (result == 1) text += " ok!";
    if (result == -1) text += " error!";
    return text;
}

std::string GangInsertionText(int value) {
    switch (value) {
        case 1:
            return "Socket is empty!";
        case 2:
            return "Poor Conntact!";
        case 3:
            return "Insertion error!";
        case 4:
            return "Incorrect device ID!";
        default:
            return "";
    }
}

}  // namespace fennick
