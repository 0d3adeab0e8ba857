#pragma once

namespace tess {

class Engine;
class GameObject;

// The floating labels a scoring placement spawns on the board: "+1,250" on its way to the score
// display, and "x4" for a multiplier. Templates: copies are made with Engine::Instantiate.
class LabelTemplates {
public:
    // A ScoreLabel: bold warm-white points with a dark outline and drop shadow.
    static GameObject* Score(Engine& engine, GameObject* parent);
    // A MultiplierLabel: a larger yellow "x" count with the same outline, so it stands apart from the points.
    static GameObject* Multiplier(Engine& engine, GameObject* parent);
};

}  // namespace tess
