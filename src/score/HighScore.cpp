#include "score/HighScore.h"

#include "match/Data.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"

namespace tess {

void HighScore::UpdateUI() {
    if (textMesh) textMesh->text = NumberFormat::N0(Data::HighScore());
}

}  // namespace tess
