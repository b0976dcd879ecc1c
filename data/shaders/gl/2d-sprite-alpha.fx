#version 120

technique Default
{
    pass P0
    {
        VertexShader = 2d-sprite.vs ;
        PixelShader = 2d-sprite-alpha.fs ;
        EnableDepthTest = FALSE ;
        EnableDepthMask = FALSE ;
        EnableCulling = FALSE ;
        EnableBlending = TRUE ;
        BlendFuncSrc = ONE ;
        BlendFuncDst = ONE_MINUS_SRC_ALPHA ;
    }
}
