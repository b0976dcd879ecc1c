#version 120

technique Default
{
    pass P0
    {
        VertexShader = 2d-vertexcolor.vs ;
        PixelShader = 2d-vertexcolor-alpha.fs ;
        EnableDepthTest = FALSE ;
        EnableDepthMask = FALSE ;
        EnableCulling = FALSE ;
        EnableBlending = TRUE ;
        BlendFuncSrc = SRC_ALPHA ;
        BlendFuncDst = ONE_MINUS_SRC_ALPHA ;
    }
}
