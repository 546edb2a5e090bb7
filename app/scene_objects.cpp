// The objects (patterns 13 and 14): see scenes.h.
#include "app/scene_util.h"
#include "gl/gl.h"

void SceneObjects(int T, int pattern, int) {
    Flash(0);
    Draw(IFE_BLACKFADEOUT, 500);
    // Each copy is followed by a clear, so the next pass starts on an empty frame buffer while the
    // picture drawn so far is kept in the texture.
    CopyFrameToTexture();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Draw(IFE_V_BLUR, 1000);
    CopyFrameToTexture();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Flash(0);
    Draw(IFE_BLACKFADEOUT, 400);
    Draw(IFE_H_BLUR, 1000);
    CopyFrameToTexture();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Both branches give 400 at T = 105000, so the anaglyph time rises through pattern 13 and
    // falls back from there without a jump.
    if (pattern == 13)
        Draw(IFE_ANAGLYPH, (T - 97500) / 75.0f * 4);
    else
        Draw(IFE_ANAGLYPH, 400 - (T - 105000) / 75.0f * 4);
    Flash((float)(T - (pattern == 13 ? 97500 : 105000)));
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_RECYCLE, 0);
}
