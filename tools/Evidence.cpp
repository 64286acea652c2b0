// A rekey's evidence weighed, and a typed old key text asked for again
// when the evidence is weak (the bound, and why, in Evidence.h).
#include "Evidence.h"

#include "KeyId.h"
#include "KeyText.h"
#include "Messages.h"
#include "platform/Secret.h"
#include "Terminal.h"
#include "TextFormat.h"
#include "platform/Platform.h"

namespace zeltcrypt_tool {
namespace {

// Each padded block divides the chance by 500: 8 padded bytes give 1/500, 16 give 1/250,000. A
// padded length of 0 or less still counts as one block, so the result is never above 1/500.
double WrongKeyPasses(size_t textLength)
{
    const int padded = zeltcrypt::PaddedLengthOfText(textLength);
    double chance = 1;
    for (int block = 0; block < (padded > 0 ? padded / 8 : 1); ++block)
        chance /= 500;
    return chance;
}

}  // namespace

bool IsKeyTextTyped(const std::string& keyFile)
{
    Secret variable;
    const bool set = platform::ReadEnvironment("ZELTCRYPT_KEY", variable);
    return keyFile.empty() && !set;
}

void RequireStrongEvidence(const std::string& key, const std::vector<size_t>& textLengths, bool keyTyped)
{
    double chance = 1;
    for (size_t length : textLengths)
        chance *= WrongKeyPasses(length);
    // Two one-block texts come to 4e-6 and are weak; three come to 8e-9 and pass without a
    // question.
    if (!keyTyped || textLengths.empty() || chance <= 1e-6)
        return;
    Say("a wrong old key text would pass these " + std::to_string(textLengths.size()) + " text(s) about once in " +
        std::to_string(static_cast<long long>(1 / chance)) + "; the old key text's key id is " + KeyIdOf(key));
    const Secret again = AskTwiceIfNeeded({"Old key text again: ", nullptr, "key text", 0});
    // The keys are compared, not the texts, so a second entry that differs only after byte 16 is
    // accepted.
    if (!MakeTheSameKey(key, again.Text()))
        Fail(ExitRefused, "the old key texts entered make different keys; nothing was written");
}

}  // namespace zeltcrypt_tool
