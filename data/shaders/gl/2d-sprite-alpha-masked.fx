#version 120

technique Default
{
    pass P0
    {
        VertexShader = 2d-sprite-masked.vs ;
        PixelShader = 2d-sprite-alpha-masked.fs ;
        EnableDepthTest = FALSE ;
        EnableDepthMask = FALSE ;
        EnableCulling = FALSE ;
        EnableBlending = TRUE ;
        BlendFuncSrc = SRC_ALPHA ;
        BlendFuncDst = ONE_MINUS_SRC_ALPHA ;
    }
}
