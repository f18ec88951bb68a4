// shaders.cpp: source, compilation, linking and uniform look-up of the model programs.
#include "render/gl/shaders.h"

#include <string>

#include "diagnostics/log.h"
#include "render/gl/bone_store.h"

namespace render {

namespace {

// Compile puts the version header and BoneFetchSource in front, since the text here names no
// version and calls BoneRow from there. Bone index 2 reads rows 6, 7 and 8. The weights are not
// normalised here: translations of 10 and 2 weighted 0.75 and 0.25 blend to 8, but weights that do
// not add up to 1 also scale the vertex. With uInfluences at 0 the rows stay zero and every vertex
// lands on the world origin. The attribute locations must agree with enum Attribute in shaders.h.
const char* const VertexSource = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in uvec4 aBones;
layout(location = 5) in vec4 aWeights;

// Per bone of the mesh being drawn, the first three rows of the column-vector
// matrix model world * (offset * bone world), or of model world * frame world
// for an unskinned mesh (the fourth row of an affine matrix is 0, 0, 0, 1),
// as three texels from uBoneBase on, which BoneRow reads (BoneFetchSource,
// render/gl/bone_store.h). A texture rather than a uniform block: software
// GL compiles and runs its per-vertex fetches about twice as fast, and its
// size is no limit on the bones of a mesh.

// Weights to blend per vertex, the most any vertex of the mesh has (its
// non-zero weights come first). A loop to a uniform count, not four unrolled
// influences: software GL compiles a third of the code, which is most of its
// start-up, and a mesh of rigid parts fetches one bone per vertex.
uniform int uInfluences;

uniform mat4 uViewProjection;
uniform vec3 uEye;             // camera position, for the specular half vector
uniform vec3 uLightDirection;  // the way the light travels, unit length
uniform vec3 uAmbient;
uniform vec4 uDiffuse;
uniform vec3 uSpecular;
uniform float uPower;
uniform vec3 uEmissive;

out vec4 vColor;
out vec3 vSpecular;
out vec2 vUv;

void main()
{
    // Blend the rows of the influences, then transform once.
    vec4 row0 = vec4(0.0), row1 = vec4(0.0), row2 = vec4(0.0);
    for (int i = 0; i < uInfluences; ++i) {
        int first = int(aBones[i]) * 3;
        row0 += aWeights[i] * BoneRow(first);
        row1 += aWeights[i] * BoneRow(first + 1);
        row2 += aWeights[i] * BoneRow(first + 2);
    }
    vec4 position = vec4(aPosition, 1.0);
    vec3 worldPosition = vec3(dot(row0, position), dot(row1, position), dot(row2, position));

    vec3 normal = vec3(dot(row0.xyz, aNormal), dot(row1.xyz, aNormal), dot(row2.xyz, aNormal));
    float length2 = dot(normal, normal);
    normal = length2 > 1e-20 ? normal * inversesqrt(length2) : vec3(0.0);

    vec4 diffuse = uDiffuse * aColor;
    vec3 toLight = -uLightDirection;
    float lambert = max(dot(normal, toLight), 0.0);
    vColor = vec4(clamp(uEmissive + uAmbient * diffuse.rgb + diffuse.rgb * lambert, 0.0, 1.0), diffuse.a);

    // pow() as exp2(power * log2(x)), and no branch around it: the same
    // highlight, and software GL compiles the shader a third faster.
    vec3 halfVector = normalize(normalize(uEye - worldPosition) + toLight);
    float highlight = exp2(uPower * log2(max(dot(normal, halfVector), 1e-30)));
    vSpecular = uPower > 0.0 && lambert > 0.0 ? clamp(uSpecular * highlight, 0.0, 1.0) : vec3(0.0);

    vUv = aUv;
    gl_Position = uViewProjection * vec4(worldPosition, 1.0);
}
)";

// The texel scales only the lit colour; the highlight is added afterwards, so a dark texture does
// not dim it. Alpha is the product of both sides: 0.5 from the material and 0.5 from the texel
// give 0.25. A discarded fragment writes neither colour nor depth, and its highlight is lost with
// it.
const char* const TexturedFragmentSource = R"(
in vec4 vColor;
in vec3 vSpecular;
in vec2 vUv;

uniform sampler2D uTexture;  // a white texel for untextured materials

out vec4 fragColor;

void main()
{
    vec4 color = vColor * texture(uTexture, vUv);
    // Fully transparent texels must not hide what is drawn behind them later.
    if (color.a <= 0.0) discard;
    fragColor = vec4(color.rgb + vSpecular, color.a);
}
)";

// It leaves the vertex shader's vUv unread, which GLSL allows at link time, so both variants can
// share one vertex shader.
const char* const PlainFragmentSource = R"(
in vec4 vColor;
in vec3 vSpecular;

out vec4 fragColor;

void main() { fragColor = vec4(vColor.rgb + vSpecular, vColor.a); }
)";

// Whether a shader compiled or a program linked: GL asks both the same way,
// with calls of the same shape (glGetShaderiv and glGetShaderInfoLog,
// glGetProgramiv and glGetProgramInfoLog). False, with `failure` and the
// driver's log on one line, when it did not.
bool Succeeded(GLuint object, PFNGLGETSHADERIVPROC getStatus, GLenum status, PFNGLGETSHADERINFOLOGPROC getLog,
               const char* operation, const char* failure)
{
    // Starts as false, so a query that writes nothing counts as a failure.
    GLint ok = GL_FALSE;
    getStatus(object, status, &ok);
    if (ok == GL_TRUE) return true;
    // The initialiser zeroes the whole array, so the message is still a valid string when the
    // driver has no log. A log longer than 1023 characters is cut to fit.
    char log[1024] = "";
    getLog(object, sizeof(log), nullptr, log);
    for (char& c : log)
        if (c == '\n') c = ' ';
    PlatformLog("%s: %s: %s", operation, failure, log);
    return false;
}

// The vertex shader's source is header, BoneFetchSource and VertexSource; a
// fragment shader's the header and its own.
GLuint Compile(GLenum stage, const std::string& header, const char* body)
{
    // The caller owns the returned shader; 0 stands for failure, which CompileModelShaders tests
    // for.
    GLuint shader = glCreateShader(stage);
    // GL joins the parts in order. The header comes first because #version must precede all other
    // code, and BoneFetchSource precedes the body that calls its function. The null length array
    // passed below means that each part ends at its terminating zero.
    const char* vertexParts[] = {header.c_str(), BoneFetchSource, body};
    const char* fragmentParts[] = {header.c_str(), body};
    if (stage == GL_VERTEX_SHADER)
        glShaderSource(shader, 3, vertexParts, nullptr);
    else
        glShaderSource(shader, 2, fragmentParts, nullptr);
    glCompileShader(shader);
    if (!Succeeded(shader, glGetShaderiv, GL_COMPILE_STATUS, glGetShaderInfoLog, "InitPlatform",
                   stage == GL_VERTEX_SHADER ? "the vertex shader does not compile"
                                             : "the fragment shader does not compile")) {
        // The log has been read by now, so the failed object can go.
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Needs a current GL context. It only compiles; linking waits for ProgramFor.
bool CompileModelShaders(ModelShaders& shaders)
{
    // The same programs for GLSL 3.30 and GLSL ES 3.00, which wants every
    // precision said (highp: positions of a model 800 units tall, bone matrices).
    const std::string header = OpenGLES ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                        : "#version 330 core\n";
    // Overwrites the old names without deleting their GL objects, so a set already in use must go
    // through DestroyModelShaders first. It also clears the failed flags.
    shaders = ModelShaders();
    // All three are compiled before any result is tested, so one run logs every shader that fails.
    shaders.vertex = Compile(GL_VERTEX_SHADER, header, VertexSource);
    shaders.fragment[ShadingPlain] = Compile(GL_FRAGMENT_SHADER, header, PlainFragmentSource);
    shaders.fragment[ShadingTextured] = Compile(GL_FRAGMENT_SHADER, header, TexturedFragmentSource);
    if (shaders.vertex && shaders.fragment[ShadingPlain] && shaders.fragment[ShadingTextured]) return true;
    // Frees whichever shaders did compile and leaves the set empty, so ProgramFor returns nullptr
    // for it.
    DestroyModelShaders(shaders);
    return false;
}

// The returned pointer points into `shaders`, so it lasts only as long as that object, and
// DestroyModelShaders clears what it points to.
const ModelProgram* ProgramFor(ModelShaders& shaders, Shading shading, bool& linkedNow)
{
    // Reset before the early returns, so a cached or failed program is not reported as new.
    linkedNow = false;
    ModelProgram& result = shaders.programs[shading];
    // A non-zero name means linked with its uniform locations filled in, because it is stored only
    // after the link succeeds.
    if (result.program) return &result;
    // The failed flag stops a broken variant from being linked and logged again at each draw. A
    // zero vertex shader means the set was not compiled or has been destroyed.
    if (shaders.failed[shading] || !shaders.vertex) return nullptr;

    GLuint program = glCreateProgram();
    glAttachShader(program, shaders.vertex);
    glAttachShader(program, shaders.fragment[shading]);
    glLinkProgram(program);
    // A linked program no longer needs its shaders. Detaching keeps it from holding them alive, so
    // glDeleteShader can free them at once later; the shader objects themselves stay, as the
    // vertex shader is needed for the other variant.
    glDetachShader(program, shaders.vertex);
    glDetachShader(program, shaders.fragment[shading]);
    // Linked at the first draw that needs it, so said by DrawModel.
    if (!Succeeded(program, glGetProgramiv, GL_LINK_STATUS, glGetProgramInfoLog, "DrawModel",
                   shading == ShadingPlain ? "the plain model shader program does not link; its materials are not drawn"
                                           : "the textured model shader program does not link; its materials are not "
                                             "drawn")) {
        glDeleteProgram(program);
        // Only this variant is given up; the other can still link and draw.
        shaders.failed[shading] = true;
        return nullptr;
    }

    result.program = program;
    // A name the linked program does not use yields -1, and GL silently ignores a glUniform call
    // on location -1. Setting code can therefore treat both variants alike.
    result.viewProjection = glGetUniformLocation(program, "uViewProjection");
    result.eye = glGetUniformLocation(program, "uEye");
    result.lightDirection = glGetUniformLocation(program, "uLightDirection");
    result.ambient = glGetUniformLocation(program, "uAmbient");
    result.diffuse = glGetUniformLocation(program, "uDiffuse");
    result.specular = glGetUniformLocation(program, "uSpecular");
    result.power = glGetUniformLocation(program, "uPower");
    result.emissive = glGetUniformLocation(program, "uEmissive");
    // The plain variant has no such sampler, so this is -1 there.
    result.texture = glGetUniformLocation(program, "uTexture");
    result.bones = glGetUniformLocation(program, "uBones");
    result.boneBase = glGetUniformLocation(program, "uBoneBase");
    result.influences = glGetUniformLocation(program, "uInfluences");
    // True for one call per link, which is the caller's chance to set uniforms that stay constant:
    // their values are kept in the program object.
    linkedNow = true;
    return &result;
}

// The GL context must still be current. Zero names are skipped, so a partly compiled set can be
// passed too.
void DestroyModelShaders(ModelShaders& shaders)
{
    for (ModelProgram& program : shaders.programs)
        if (program.program) glDeleteProgram(program.program);
    for (GLuint fragment : shaders.fragment)
        if (fragment) glDeleteShader(fragment);
    if (shaders.vertex) glDeleteShader(shaders.vertex);
    // Zeroes the names, so a second call deletes nothing, and clears the failed flags, so a set
    // compiled again may try to link again.
    shaders = ModelShaders();
}

}  // namespace render
