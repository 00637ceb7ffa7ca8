/*
 * Draws the cursor arrow with fixed-function GL. It saves the current colour, line width, texture
 * enable and client-array states, then draws a white filled triangle and a black one-pixel outline
 * under an identity modelview moved to (x, y). Afterwards it puts each saved state back.
 */
#include "ofCursorArrow.h"

#include "ofGL.h"

void ofCursorArrow::draw(float x, float y) {
    // Three 2D vertices: the tip at the origin, then two points below it and to the right.
    static const GLfloat arrow[] = {0, 0, 0, 16, 11, 11};
    GLfloat colour[4];
    GLfloat lineWidth;
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    GLboolean textured = glIsEnabled(GL_TEXTURE_2D);
    GLboolean vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    GLboolean colourArray = glIsEnabled(GL_COLOR_ARRAY);
    GLboolean texCoordArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);

    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(x, y, 0);
    glVertexPointer(2, GL_FLOAT, 0, arrow);
    glColor4f(1, 1, 1, 1);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glLineWidth(1);
    glColor4f(0, 0, 0, 1);
    glDrawArrays(GL_LINE_LOOP, 0, 3);
    glPopMatrix();

    glLineWidth(lineWidth);
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    if (textured)
        glEnable(GL_TEXTURE_2D);
    if (!vertexArray)
        glDisableClientState(GL_VERTEX_ARRAY);
    if (colourArray)
        glEnableClientState(GL_COLOR_ARRAY);
    if (texCoordArray)
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}
