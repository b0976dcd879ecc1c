#version 120

technique Default
{
    pass P0
    {
        VertexShader = 2d-vertexcolor.vs ;
        PixelShader = 2d-vertexcolor.fs ;
        EnableDepthTest = FALSE ;
        EnableDepthMask = FALSE ;
        EnableCulling = FALSE ;
        EnableBlending = FALSE ;
        BlendFuncSrc = ONE ;
        BlendFuncDst = ZERO ;
    }
}
