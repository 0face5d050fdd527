/*
 * Registers the marker type with no reflected fields or methods.
 */
#include "enemies/ai_area_detector.h"
#include "platform/reflect.h"

namespace mk::game {

void AiAreaDetector::Reflect(TypeBuilder<AiAreaDetector>&) {}

}  // namespace mk::game
