#pragma once

namespace tess {

class Engine;
class GameObject;
class Text;

// The floating labels a scoring placement spawns on the board: "+1,250" on its way to the score
// display, and "x4" for a multiplier. Templates: copies are made with Engine::Instantiate.
class LabelTemplates {
public:
    // A ScoreLabel: bold warm-white points with a dark outline and drop shadow.
    static GameObject* Score(Engine& engine, GameObject* parent);
    // A MultiplierLabel: a larger yellow "x" count with the same outline, so it stands apart from the points.
    static GameObject* Multiplier(Engine& engine, GameObject* parent);

    // Loads the labels' font faces (at the size of the screen the scene is shown on) and keeps them
    // with `holder` while it lives: labels are made in the middle of frames, where loading a face
    // would cost the frame a hundred heap calls.
    static void LoadFaces(GameObject& holder);
    // Every text under `root` (shown or not) gets its faces held by `holder` and its characters ready,
    // the labels' faces too: what a score, the clock or a message writes in play is then drawn without
    // rendering a glyph in that frame. `anyLetters` (the banner, whose messages can say anything) gets
    // every printable character; the others their own string and numbers.
    static void PrepareGlyphs(GameObject& root, GameObject& holder, const Text* anyLetters);

    static constexpr int ScoreFontSize = 68;
    static constexpr int MultiplierFontSize = 84;
};

}  // namespace tess
